#pragma once
// The records every extractor produces and every consumer reads: one
// ExtractedCall per gettext call or trans block, grouped per document in a
// SourceFile. Ranges count lines from 0 and columns in UTF-8 bytes of the line.
#include "util/byte_range.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlane {

// The argument layout of a gettext function. The value is a set of bits:
// 1 = a plural follows the msgid, 2 = a context precedes it, 4 = a domain comes first.
enum class KeywordKind : std::uint8_t {
    Gettext = 0,
    Ngettext = 1,
    Pgettext = 2,
    Npgettext = 3,
    Dgettext = 4,
    Dngettext = 5,
    Dpgettext = 6,
    Dnpgettext = 7,
};

inline constexpr bool has_plural(KeywordKind kind) { return (static_cast<std::uint8_t>(kind) & 1u) != 0; }
inline constexpr bool has_context(KeywordKind kind) { return (static_cast<std::uint8_t>(kind) & 2u) != 0; }
inline constexpr bool has_domain(KeywordKind kind) { return (static_cast<std::uint8_t>(kind) & 4u) != 0; }

// Why a msgid argument is not a constant.
enum class ExtractIssue : std::uint8_t {
    FstringInCall = 0,  // an f-string, interpolated before the call
    FormatBeforeCall = 1,  // a `%` operation or a `.format(...)` call
    NonConstantId = 2,  // any other expression
};

struct ExtractedCall {
    std::optional<std::string> msgid;
    std::optional<std::string> msgid_plural;
    std::optional<std::string> msgctxt;
    std::optional<std::string> domain;
    ByteRange range;  // the whole call (or trans block)
    std::optional<ByteRange> msgid_range;  // the msgid argument when msgid came from it
    std::optional<ByteRange> issue_range;  // the msgid argument when it is not a constant
    bool implicit_concat = false;  // the msgid is an implicit concatenation of literals
    std::optional<ExtractIssue> issue;
    KeywordKind keyword = KeywordKind::Gettext;

    friend bool operator==(const ExtractedCall&, const ExtractedCall&) = default;
};

// One source document's URI with its records in document order.
struct SourceFile {
    std::string uri;
    std::vector<ExtractedCall> calls;

    friend bool operator==(const SourceFile&, const SourceFile&) = default;
};

// One positional argument of a call, as an extractor classifies it.
struct LiteralArgument {
    std::string value;
    ByteRange range;
    friend bool operator==(const LiteralArgument&, const LiteralArgument&) = default;
};
// An implicit concatenation whose every part is a plain literal; `value` is
// the parts joined with nothing between them, `range` the whole concatenation.
struct ConcatenationArgument {
    std::string value;
    ByteRange range;
    friend bool operator==(const ConcatenationArgument&, const ConcatenationArgument&) = default;
};
struct NonConstantArgument {
    ExtractIssue issue = ExtractIssue::NonConstantId;
    ByteRange range;
    friend bool operator==(const NonConstantArgument&, const NonConstantArgument&) = default;
};
// A string whose text does not parse as a quoted string, or a run of
// adjacent strings one of which does not (templates only).
struct UnreadableArgument {
    friend bool operator==(const UnreadableArgument&, const UnreadableArgument&) = default;
};

using CallArgument = std::variant<LiteralArgument, ConcatenationArgument, NonConstantArgument, UnreadableArgument>;

}  // namespace vorlane
