#pragma once
// The calls of recently requested document texts, so requests at the cursor
// (hover, completion, inlay hints, lens resolves) do not parse an unchanged
// document again on every keystroke. An entry is reused only for exactly the
// same URI, text and extraction settings, so the answer is the one a fresh
// extraction gives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "extract/extracted_call.h"

namespace vorlane {

class ExtractionCache {
public:
    explicit ExtractionCache(std::size_t capacity = 32) : capacity_(capacity) {}
    ExtractionCache(const ExtractionCache&) = delete;
    ExtractionCache& operator=(const ExtractionCache&) = delete;

    // extract_document(text, uri, config), from the cache when it holds this
    // URI with this text and these settings. Extraction runs outside the lock.
    std::shared_ptr<const std::vector<ExtractedCall>> calls(const std::string& uri, const std::string& text,
                                                            const Config& config);

private:
    struct Entry {
        std::string text;
        std::vector<std::string> extra_keywords;
        std::vector<std::string> jinja_extensions;
        std::shared_ptr<const std::vector<ExtractedCall>> calls;
        std::uint64_t last_use = 0;
    };

    std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;  // by URI
    std::uint64_t uses_ = 0;
};

}  // namespace vorlane
