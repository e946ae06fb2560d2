// The data a code lens carries to its resolve request, read back from any
// bytes the client returns: the reader never throws; what it accepts it
// reads the same from the parsed value; and what the server writes reads
// back as the same record.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "features/code_lens.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlane;
    using vorlane::fuzz::require;
    const std::string_view text = vorlane::fuzz::as_text(data, size);
    auto read = lens_data_from_json_text(text);
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_discarded()) {
        auto from_value = lens_data_from_json(value);
        // The value form cannot see a repeated member, so it may accept what
        // the text form refuses, never the other way round.
        if (read) require(from_value && *from_value == *read, "the text and value readers agree");
        (void)lens_kind_from_json(value);
    }
    if (!read) return 0;
    const std::string written = lens_data_to_json(*read).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    auto again = lens_data_from_json_text(written);
    require(again && *again == *read, "lens data written by the server reads back as itself");
    return 0;
}
