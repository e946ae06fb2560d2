#pragma once
// The editor's copy of one open document.
#include <cstdint>
#include <memory>

#include "concurrency/serial_queue.h"
#include "server/text_buffer.h"

namespace vorlane {

struct OpenDocument {
    TextBuffer text;
    std::int32_t version = 0;  // the client's; stored, never published
    // Changes with every edit of the text, and never repeats within a run
    // (ServerState::next_generation): a lint publishes only while the
    // document still holds the generation it linted.
    std::uint64_t generation = 0;
    // Where the document's lints run, one at a time; a new one for every
    // didOpen, so a lint of an earlier opening never publishes over this one.
    std::shared_ptr<SerialQueue> lints = nullptr;
    // True while a lint is queued and not started yet: later requests fold
    // into it, as it reads the text when it starts.
    bool lint_queued = false;
};

}  // namespace vorlane
