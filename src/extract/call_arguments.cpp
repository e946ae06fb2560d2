/*
 * Maps a call's positional arguments, in source order, onto an ExtractedCall by the bit layout of
 * its KeywordKind: domain first, then context, msgid and plural. Both public overloads share one
 * template. For the const vector the argument type deduces as const, so each std::move copies the
 * value; the rvalue overload really moves the strings out. A call with too few arguments stops
 * early and leaves the later fields empty.
 */
#include "extract/call_arguments.h"

#include <utility>

namespace vorlane {

namespace {

// The value of a literal or a concatenation; none for any other argument.
// Copied from a const argument, moved from one the caller gave away.
template <typename Argument>
std::optional<std::string> constant_value(Argument& argument) {
    if (auto* literal = std::get_if<LiteralArgument>(&argument)) return std::move(literal->value);
    if (auto* concat = std::get_if<ConcatenationArgument>(&argument)) return std::move(concat->value);
    return std::nullopt;
}

// One cursor `next` walks the arguments, and each slot takes one only while some remain. Example:
// Dnpgettext (7) with ("d", "ctx", "id", "ids") sets domain, msgctxt, msgid and msgid_plural; with
// only ("d", "ctx") it sets domain and msgctxt, and msgid stays empty.
template <typename Arguments>
ExtractedCall map_arguments(const ByteRange& call_range, KeywordKind kind, Arguments& arguments) {
    ExtractedCall call;
    call.range = call_range;
    call.keyword = kind;

    std::size_t next = 0;
    const auto left = [&] { return next < arguments.size(); };

    if (has_domain(kind) && left()) call.domain = constant_value(arguments[next++]);
    if (has_context(kind)) {
        if (!left()) return call;
        call.msgctxt = constant_value(arguments[next++]);
    }
    if (!left()) return call;

    // An UnreadableArgument matches no branch, so both msgid and issue stay empty, but it is still
    // consumed so that a plural after it is read.
    auto& msgid = arguments[next++];
    if (auto* literal = std::get_if<LiteralArgument>(&msgid)) {
        call.msgid = std::move(literal->value);
        call.msgid_range = literal->range;
    } else if (auto* concat = std::get_if<ConcatenationArgument>(&msgid)) {
        call.msgid = std::move(concat->value);
        call.msgid_range = concat->range;
        call.implicit_concat = true;
    } else if (const auto* other = std::get_if<NonConstantArgument>(&msgid)) {
        call.issue = other->issue;
        call.issue_range = other->range;
    }

    if (has_plural(kind) && left()) call.msgid_plural = constant_value(arguments[next++]);
    return call;
}

}  // namespace

ExtractedCall map_call_arguments(const ByteRange& call_range, KeywordKind kind,
                                 const std::vector<CallArgument>& arguments) {
    return map_arguments(call_range, kind, arguments);
}

ExtractedCall map_call_arguments(const ByteRange& call_range, KeywordKind kind, std::vector<CallArgument>&& arguments) {
    return map_arguments(call_range, kind, arguments);
}

}  // namespace vorlane
