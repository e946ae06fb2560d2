/*
 * Suggests which of a list of names a mistyped word was meant to be, scoring each pair with Jaro
 * similarity on ASCII-lowercased text. closest_match returns the best-scoring candidate, or
 * nothing when no candidate scores above 0.7.
 */
#include "cli/args/suggest.h"

#include <algorithm>

#include "util/unicode.h"

namespace vorlane::args {

namespace {
// Below this, two words share too little for one to be a typo of the other.
constexpr double kMinimumSimilarity = 0.7;
}  // namespace

double jaro_similarity(std::string_view a, std::string_view b) {
    if (a.empty() && b.empty()) return 1.0;
    if (a.empty() || b.empty()) return 0.0;
    // Characters match only within this distance of each other. The distance is max length/2 - 1,
    // and 0 for lengths up to 3.
    const std::size_t window = std::max(a.size(), b.size()) / 2 > 0 ? std::max(a.size(), b.size()) / 2 - 1 : 0;
    std::vector<bool> a_matched(a.size(), false);
    std::vector<bool> b_matched(b.size(), false);
    std::size_t matches = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t lo = i > window ? i - window : 0;
        const std::size_t hi = std::min(b.size(), i + window + 1);
        for (std::size_t j = lo; j < hi; ++j) {
            // Each character of b can be claimed once, and the first free one in the window wins.
            // For "json" against "jsn" the window is 1, which matches j, s and n, so m = 3.
            if (b_matched[j] || a[i] != b[j]) continue;
            a_matched[i] = b_matched[j] = true;
            ++matches;
            break;
        }
    }
    if (matches == 0) return 0.0;
    // Matched characters are paired in order; each pair that differs counts once, and the formula
    // halves the total, so one swapped pair costs 1.
    std::size_t transpositions = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a_matched[i]) continue;
        while (!b_matched[k]) ++k;
        if (a[i] != b[k]) ++transpositions;
        ++k;
    }
    const double m = static_cast<double>(matches);
    // For "json" against "jsn": (3/4 + 3/3 + (3 - 0)/3) / 3 ≈ 0.917.
    return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
            (m - static_cast<double>(transpositions) / 2.0) / m) /
           3.0;
}

std::optional<std::string> closest_match(std::string_view given, const std::vector<std::string>& candidates) {
    std::optional<std::string> best;
    double best_score = kMinimumSimilarity;
    for (const std::string& candidate : candidates) {
        // Case does not make a word less of a typo: "JSON" still suggests "json".
        const double score = jaro_similarity(ascii_lower(given), ascii_lower(candidate));
        // The comparison is strictly greater, so a score of exactly 0.7 is never suggested, and on
        // a tie the earlier candidate is kept.
        if (score > best_score) {
            best_score = score;
            // The candidate is returned as given, not lowercased.
            best = candidate;
        }
    }
    return best;
}

}  // namespace vorlane::args
