/*
 * Implements the prefilter's byte scan. The constructor gathers the built-in and configured
 * keyword names, plus a table of the bytes they end with. may_hold_call then walks the text's runs
 * of word bytes, looking a run up only when its last byte ends some keyword.
 * may_hold_template_record adds the "trans" test.
 */
#include "extract/source_prefilter.h"

namespace vorlane {

namespace {

bool is_word_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool is_plain_identifier(std::string_view name) {
    if (name.empty() || is_digit(static_cast<unsigned char>(name.front()))) return false;
    for (char c : name) {
        if (!is_word_byte(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

SourcePrefilter::SourcePrefilter(const KeywordMap& keywords) : keywords_(keywords) {
    for (std::string_view name : BUILTIN_KEYWORD_NAMES) names_.emplace_back(name);
    for (const auto& entry : keywords) {
        // A single name that the run test cannot match turns filtering off for every text, though
        // the names are still collected.
        if (!is_plain_identifier(entry.first)) filters_ = false;
        names_.push_back(entry.first);
    }
    for (const std::string& name : names_) {
        // Example: with the keywords gettext and _, the bytes 't' and '_' are marked, so a run
        // such as "format" is looked up and "foo" is skipped without a lookup.
        if (!name.empty()) last_bytes_[static_cast<unsigned char>(name.back())] = true;
    }
}

bool SourcePrefilter::is_keyword(std::string_view run) const { return keyword_kind(run, keywords_).has_value(); }

bool SourcePrefilter::ends_with_keyword(std::string_view run) const {
    for (const std::string& name : names_) {
        if (run.ends_with(name)) return true;
    }
    return false;
}

bool SourcePrefilter::may_hold_call(std::string_view text) const {
    if (!filters_) return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // Whether the run that ended last started with a digit, and where it ended.
    bool previous_run_is_number = false;
    std::size_t previous_run_end = 0;
    std::size_t i = 0;
    while (i < size) {
        if (!is_word_byte(bytes[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < size && is_word_byte(bytes[i])) ++i;
        const std::string_view run = text.substr(start, i - start);
        // bytes[i - 1] is the run's last byte; since start < i, it always lies inside the run.
        if (last_bytes_[bytes[i - 1]]) {
            if (is_keyword(run)) return true;
            const unsigned char before = start > 0 ? bytes[start - 1] : 0;
            // Only runs where the parser may split off a keyword as the tail get the costlier
            // suffix test over every name. Example: in "1.e5gettext" the run "1" ends at 1 and
            // "e5gettext" starts at 2, right after the '.'.
            const bool glued = is_digit(bytes[start]) || before == '!' || before == '\\' ||
                               (before == '.' && previous_run_is_number && previous_run_end + 1 == start);
            if (glued && ends_with_keyword(run)) return true;
        }
        // Recorded for every run, matched or not, so that the '.' test always sees the run
        // directly before.
        previous_run_is_number = is_digit(bytes[start]);
        previous_run_end = i;
    }
    return false;
}

bool SourcePrefilter::may_hold_template_record(std::string_view text) const {
    // Any "trans" substring, even one inside a longer word, keeps a template for parsing.
    return text.find("trans") != std::string_view::npos || may_hold_call(text);
}

}  // namespace vorlane
