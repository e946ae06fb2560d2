// The code actions of a catalog document, for any text, any requested lines
// and any diagnostic codes: every action's edits apply to the text, and when
// the text loads, the edited text loads too and holds the same messages in
// the same order.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/loader.h"
#include "features/code_action/code_actions.h"
#include "fuzz_support.h"
#include "util/po_edit.h"
#include "util/utf8.h"

namespace {

using namespace vorlane;
using vorlane::fuzz::require;

// Five known codes, an empty code and no code at all, so requests also carry codes that no action
// matches and diagnostics without a code.
const std::array<std::optional<std::string>, 7> kCodes = {std::optional<std::string>("po/fuzzy"),
                                                          std::optional<std::string>("po/plural-count"),
                                                          std::optional<std::string>("po/format-mismatch"),
                                                          std::optional<std::string>("po/missing-translation"),
                                                          std::optional<std::string>("po/obsolete"),
                                                          std::optional<std::string>(""),
                                                          std::nullopt};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    CatalogActionRequest request;
    // The start falls in 0..200. The end is either the start plus up to 200, so never before it,
    // or any value in 0..200, which may lie before the start. For example, start 150 and end 20
    // gives a reversed range.
    request.start_line = input.ConsumeIntegralInRange<std::uint32_t>(0, 200);
    request.end_line = input.ConsumeBool() ? request.start_line + input.ConsumeIntegralInRange<std::uint32_t>(0, 200)
                                           : input.ConsumeIntegralInRange<std::uint32_t>(0, 200);
    // Up to four codes, drawn with repeats, so the same code can appear twice.
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t i = 0; i < count; ++i) {
        request.diagnostic_codes.push_back(kCodes[input.ConsumeIntegralInRange<std::size_t>(0, kCodes.size() - 1)]);
    }
    // The text takes every byte left after the request fields are read.
    const std::string text = input.ConsumeRemainingBytesAsString();
    if (!is_valid_utf8(text)) return 0;  // editor text arrives as JSON: valid UTF-8

    // The locale "de" and the domain "messages" passed below match this path.
    const std::filesystem::path path = "fuzz/de/LC_MESSAGES/messages.po";
    auto entries = load_catalog_text(text, path, "de", "messages");
    // The records point into *entries, which stays alive for the whole action loop.
    std::vector<const CatalogEntry*> records;
    // When the text does not load, actions are still computed with no records, and only the check
    // that the edits apply is run on them.
    if (entries) {
        for (const CatalogEntry& entry : *entries) records.push_back(&entry);
    }
    for (const CatalogCodeAction& action : compute_po_code_actions(request, text, records)) {
        require(!action.title.empty(), "an action has a title");
        auto edited = apply_text_edits(text, action.edits);
        require(static_cast<bool>(edited), "an action's edits apply: " + action.title);
        if (!entries) continue;
        auto reloaded = load_catalog_text(*edited, path, "de", "messages");
        require(static_cast<bool>(reloaded), "the edited catalog still loads: " + action.title);
        // Messages are compared by index on key, plural and obsolete flag. An action may therefore
        // change translations or flags, but it must not add, drop, reorder or rekey a message.
        require(reloaded->size() == entries->size(), "the edited catalog holds as many entries: " + action.title);
        for (std::size_t i = 0; i < entries->size(); ++i) {
            require((*entries)[i].key() == (*reloaded)[i].key() &&
                        (*entries)[i].msgid_plural == (*reloaded)[i].msgid_plural &&
                        (*entries)[i].obsolete == (*reloaded)[i].obsolete,
                    "the edited catalog holds the same messages in the same order: " + action.title);
        }
    }
    return 0;
}
