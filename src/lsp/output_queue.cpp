#include "lsp/output_queue.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace vorlane::lsp {

void OutputQueue::push(std::string data, std::optional<std::string> publish_uri) {
    if (publish_uri) {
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

namespace {

bool is_space(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t at) {
    while (at < text.size() && is_space(text[at])) ++at;
    return at;
}

// The index of the quote that ends the string opening at `open`.
std::size_t string_end(std::string_view text, std::size_t open) {
    for (std::size_t at = open + 1; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '"') {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<std::string> publish_uri_of(std::string_view params_text) {
    std::size_t at = skip_space(params_text, 0);
    if (at >= params_text.size() || params_text[at] != '{') return std::nullopt;
    std::size_t depth = 0;
    for (; at < params_text.size(); ++at) {
        const char ch = params_text[at];
        if (ch == '{' || ch == '[') {
            ++depth;
        } else if (ch == '}' || ch == ']') {
            if (depth-- <= 1) return std::nullopt;  // the object ended
        } else if (ch == '"') {
            const std::size_t end = string_end(params_text, at);
            if (end == std::string_view::npos) return std::nullopt;
            const std::string_view token = params_text.substr(at, end + 1 - at);
            at = end;
            // In an object a string followed by a colon is a member name.
            if (depth != 1 || token != R"("uri")") continue;
            const std::size_t colon = skip_space(params_text, end + 1);
            if (colon >= params_text.size() || params_text[colon] != ':') continue;
            const std::size_t open = skip_space(params_text, colon + 1);
            if (open >= params_text.size() || params_text[open] != '"') return std::nullopt;
            const std::size_t close = string_end(params_text, open);
            if (close == std::string_view::npos) return std::nullopt;
            const nlohmann::json value =
                nlohmann::json::parse(params_text.substr(open, close + 1 - open), nullptr, false);
            if (!value.is_string()) return std::nullopt;
            return value.get<std::string>();
        }
    }
    return std::nullopt;
}

}  // namespace vorlane::lsp
