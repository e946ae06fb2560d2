#pragma once
// "Did you mean" suggestions for misspelt subcommands, options and values.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::args {

// Jaro similarity of two texts (compared byte by byte): 1.0 for equal texts,
// 0.0 when they share nothing.
double jaro_similarity(std::string_view a, std::string_view b);

// The candidate most similar to `given`, when it is similar enough to be a
// plausible misspelling (ASCII case ignored); the first of equally similar candidates wins.
std::optional<std::string> closest_match(std::string_view given, const std::vector<std::string>& candidates);

}  // namespace vorlane::args
