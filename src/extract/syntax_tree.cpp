#include "extract/syntax_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorlane {

namespace {

struct ParserDeleter {
    void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

const char* read_source(void* payload, uint32_t byte_index, TSPoint /*position*/, uint32_t* bytes_read) {
    const auto* source = static_cast<const std::string_view*>(payload);
    if (byte_index >= source->size()) {
        *bytes_read = 0;
        return "";
    }
    *bytes_read = static_cast<uint32_t>(source->size() - byte_index);
    return source->data() + byte_index;
}

}  // namespace

SyntaxTree parse_syntax_tree(const TSLanguage* language, std::string_view source, const char* load_failure) {
    // The tree-sitter runtime addresses text with 32-bit offsets.
    if (source.size() >= UINT32_MAX) return nullptr;

    std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    if (!ts_parser_set_language(parser.get(), language)) {
        // The grammars are compiled into the program: no input can cause this.
        std::fputs(load_failure, stderr);
        std::fputc('\n', stderr);
        std::abort();
    }
    // Generated lexers take the byte 0 for the end of the input: no token can
    // hold it, and everything after a NUL byte would be lost. The parser
    // therefore reads a copy in which each NUL is a blank (which both grammars
    // recover from best); offsets do not change, and callers take texts from
    // the original.
    std::string without_nul;
    std::string_view text = source;
    if (source.find('\0') != std::string_view::npos) {
        without_nul.assign(source);
        std::replace(without_nul.begin(), without_nul.end(), '\0', ' ');
        text = without_nul;
    }
    TSInput input{};
    input.payload = &text;
    input.read = read_source;
    input.encoding = TSInputEncodingUTF8;
    input.decode = nullptr;
    return SyntaxTree(ts_parser_parse(parser.get(), nullptr, input));
}

ByteRange node_range(TSNode node) {
    const TSPoint start = ts_node_start_point(node);
    const TSPoint end = ts_node_end_point(node);
    return ByteRange{{start.row, start.column}, {end.row, end.column}};
}

std::string_view node_text(TSNode node, std::string_view source) {
    const std::size_t start = ts_node_start_byte(node);
    const std::size_t end = ts_node_end_byte(node);
    if (start >= source.size() || end <= start) return {};
    return source.substr(start, std::min(end, source.size()) - start);
}

bool kind_is(TSNode node, const char* kind) { return std::strcmp(ts_node_type(node), kind) == 0; }

TSNode field(TSNode node, std::string_view name) {
    return ts_node_child_by_field_name(node, name.data(), static_cast<std::uint32_t>(name.size()));
}

}  // namespace vorlane
