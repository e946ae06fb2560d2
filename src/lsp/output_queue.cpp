/*
 * Keeps outgoing messages in a deque, with a map from document to its waiting diagnostics publish
 * so a newer publish overwrites the older one in place.
 */
#include "lsp/output_queue.h"

#include <utility>

namespace vorlane::lsp {

void OutputQueue::push(std::string data, std::optional<std::string> publish_uri) {
    if (publish_uri) {
        // Only the text changes; the entry keeps its slot and its place in the deque.
        if (auto found = publishes_.find(*publish_uri); found != publishes_.end()) {
            found->second->data = std::move(data);
            return;
        }
    }
    entries_.push_back(Entry{std::move(data), std::move(publish_uri), next_slot_++});
    if (entries_.back().publish_uri) publishes_.emplace(*entries_.back().publish_uri, &entries_.back());
}

std::optional<OutputQueue::Entry> OutputQueue::pop() {
    if (entries_.empty()) return std::nullopt;
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    // Unmapped on leaving, so a later publish for this document queues anew and no pointer is left
    // to the entry that left.
    if (entry.publish_uri) publishes_.erase(*entry.publish_uri);
    return entry;
}

void OutputQueue::clear() {
    publishes_.clear();
    entries_.clear();
}

std::optional<std::uint64_t> OutputQueue::first_slot() const {
    if (entries_.empty()) return std::nullopt;
    return entries_.front().slot;
}

}  // namespace vorlane::lsp
