#include "util/json_text.h"

#include "util/utf8.h"

namespace vorlane {

namespace {

// False, with `out` as it came, when the text is not valid UTF-8.
bool append_if_valid(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t out_size = out.size();
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const DecodedChar decoded = decode_utf8_at(text, i);
            if (!decoded.valid) {
                out.resize(out_size);
                return false;
            }
            i += decoded.byte_length - 1;
            continue;
        }
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
    return true;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    if (!append_if_valid(out, text)) append_if_valid(out, to_valid_utf8(text));
}

}  // namespace vorlane
