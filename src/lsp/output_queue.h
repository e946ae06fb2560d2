#pragma once
// The messages waiting to be written to the client, in the order they go
// out. A diagnostics publish that is still waiting is replaced by a newer one
// for the same document: the client keeps only the latest list of each
// document, so a client that stops reading holds one list per document in
// the queue, not one per edit. Every other message waits in arrival order
// and is never dropped.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace vorlane::lsp {

class OutputQueue {
public:
    struct Entry {
        std::string data;
        // The document of a diagnostics publish; none for other messages.
        std::optional<std::string> publish_uri;
        // Increases along the queue. A replacing publish keeps the number of
        // the one it replaced, and with it its place.
        std::uint64_t slot = 0;
    };

    // Queues `data`. A publish for a document whose earlier publish still
    // waits takes that one's place: it goes out where the older list would
    // have, so the document's lists stay in order and the latest is never
    // held back behind messages queued after the first.
    void push(std::string data, std::optional<std::string> publish_uri = std::nullopt);
    // The next message to write, none when the queue is empty.
    std::optional<Entry> pop();
    void clear();

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    // The slot of the first waiting message (none when empty); messages
    // pushed at or before slot N have all left the queue once it is past N.
    std::optional<std::uint64_t> first_slot() const;
    // The slot the last push created (0 before the first one).
    std::uint64_t last_slot() const { return next_slot_ - 1; }

private:
    std::deque<Entry> entries_;
    // Waiting publishes by document; a deque keeps its elements in place
    // when others are added at the back or taken from the front.
    std::unordered_map<std::string, Entry*> publishes_;
    std::uint64_t next_slot_ = 1;
};

}  // namespace vorlane::lsp
