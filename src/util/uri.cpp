#include "util/uri.h"

#include <cctype>

namespace vorlane {

namespace {

int hex_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool keeps_byte(unsigned char ch) {
    if (std::isalnum(ch)) return true;
    switch (ch) {
        case '-':
        case '.':
        case '_':
        case '~':  // unreserved
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':  // sub-delimiters
        case ':':
        case '@':
        case '/': return true;
        default: return false;
    }
}

}  // namespace

std::optional<std::filesystem::path> uri_to_path(std::string_view uri) {
    if (!starts_with_ci(uri, "file://")) return std::nullopt;
    std::string_view rest = uri.substr(7);
    // Query and fragment are not part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view authority = rest.substr(0, slash);
    // The size test makes "localhost" match only as a whole, so "localhost.x" is refused.
    if (!authority.empty() && !(authority.size() == 9 && starts_with_ci(authority, "localhost"))) return std::nullopt;
    // encoded keeps its leading "/", so the path is always absolute.
    std::string_view encoded = rest.substr(slash);

    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char ch = encoded[i];
        if (ch != '%') {
            if (ch == '\0') return std::nullopt;
            decoded.push_back(ch);
            continue;
        }
        // Two hex digits must follow: in "/a%4" the "%" at index 2 has only one character after
        // it.
        if (i + 2 >= encoded.size()) return std::nullopt;
        int high = hex_value(encoded[i + 1]);
        int low = hex_value(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, an "A".
        char byte = static_cast<char>(high * 16 + low);
        // A NUL cannot be in a path (as written it is refused above), and an
        // encoded "/" would merge two segments.
        if (byte == '\0' || byte == '/') return std::nullopt;
        decoded.push_back(byte);
        // Together with the loop's ++i this steps over "%" and both digits.
        i += 2;
    }
    return std::filesystem::path(decoded);
}

std::optional<std::string> path_to_uri(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.empty() || text.front() != '/') return std::nullopt;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + text.size());
    for (char ch : text) {
        auto byte = static_cast<unsigned char>(ch);
        if (keeps_byte(byte)) {
            uri.push_back(ch);
        } else {
            uri.push_back('%');
            // Each byte becomes two uppercase digits: a space is "%20", and each byte of a
            // multibyte character is encoded on its own.
            uri.push_back(kHex[byte >> 4]);
            uri.push_back(kHex[byte & 0x0F]);
        }
    }
    return uri;
}

}  // namespace vorlane
