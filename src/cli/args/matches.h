#pragma once
// What the argument parser read from an accepted command line.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::args {

struct ArgMatches {
    // The values of each argument id that occurred, in command-line order
    // (split pieces in their order). A flag that occurred has one empty value.
    std::map<std::string, std::vector<std::string>> values;
    // The matched subcommand, if any.
    std::optional<std::string> subcommand;
    std::shared_ptr<ArgMatches> subcommand_matches;

    bool has(const std::string& id) const { return values.count(id) != 0; }
    // The values of `id`; empty when it did not occur.
    std::vector<std::string> all(const std::string& id) const {
        auto it = values.find(id);
        return it == values.end() ? std::vector<std::string>{} : it->second;
    }
    std::optional<std::string> first(const std::string& id) const {
        auto it = values.find(id);
        if (it == values.end() || it->second.empty()) return std::nullopt;
        return it->second.front();
    }
};

}  // namespace vorlane::args
