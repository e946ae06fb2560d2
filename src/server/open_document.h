#pragma once
// The editor's copy of one open document.
#include <cstdint>
#include <memory>

#include "concurrency/serial_queue.h"
#include "server/document_snapshot.h"

namespace vorlane {

struct OpenDocument {
    // The current version; replaced whole by every edit (never null for a
    // stored document). Readers copy the pointer and let go of the entry.
    // Its generation is what a lint compares before it publishes: a lint
    // publishes only while the document still holds the snapshot it linted.
    std::shared_ptr<const DocumentSnapshot> snapshot;
    std::int32_t version = 0;  // the client's; stored, never published
    // Where the document's lints run, one at a time; a new one for every
    // didOpen, so a lint of an earlier opening never publishes over this one.
    std::shared_ptr<SerialQueue> lints = nullptr;
    // True while a lint is queued and not started yet: later requests fold
    // into it, as it reads the snapshot when it starts.
    bool lint_queued = false;
};

}  // namespace vorlane
