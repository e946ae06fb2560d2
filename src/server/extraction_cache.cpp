/*
 * Looks up a URI's cached calls under the mutex and reuses them only when the text, extra keywords
 * and Jinja extensions all match. Otherwise it extracts without holding the lock, then stores the
 * result, evicting the least recently used entry when the cache is full.
 */
#include "server/extraction_cache.h"

#include <algorithm>

#include "extract/document_kind.h"

namespace vorlane {

std::shared_ptr<const std::vector<ExtractedCall>> ExtractionCache::calls(const std::string& uri,
                                                                         const std::string& text,
                                                                         const Config& config) {
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(uri);
        if (it != entries_.end() && it->second.text == text && it->second.extra_keywords == config.extra_keywords &&
            it->second.jinja_extensions == config.jinja_extensions) {
            // uses_ grows on every hit and every store, so the entry with the smallest last_use is
            // the one used longest ago.
            it->second.last_use = ++uses_;
            return it->second.calls;
        }
    }
    // If two threads miss on the same URI, both extract; the later insert_or_assign wins, and each
    // returns its own result.
    auto calls = std::make_shared<const std::vector<ExtractedCall>>(extract_document(text, uri, config));
    std::lock_guard lock(mutex_);
    // Evicts only when a new URI would be added, since replacing an existing URI keeps the size.
    // With capacity 32 and 32 entries held, a 33rd URI removes the entry with the smallest
    // last_use.
    if (entries_.size() >= capacity_ && entries_.find(uri) == entries_.end()) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.last_use < b.second.last_use;
        });
        entries_.erase(oldest);
    }
    entries_.insert_or_assign(uri, Entry{text, config.extra_keywords, config.jinja_extensions, calls, ++uses_});
    return calls;
}

}  // namespace vorlane
