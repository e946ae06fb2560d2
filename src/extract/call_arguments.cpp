#include "extract/call_arguments.h"

namespace vorlane {

namespace {

// The value of a literal or a concatenation; none for any other argument.
std::optional<std::string> constant_value(const CallArgument& argument) {
    if (const auto* literal = std::get_if<LiteralArgument>(&argument)) return literal->value;
    if (const auto* concat = std::get_if<ConcatenationArgument>(&argument)) return concat->value;
    return std::nullopt;
}

}  // namespace

ExtractedCall map_call_arguments(const Range& call_range, KeywordKind kind, const std::vector<CallArgument>& arguments) {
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

    const CallArgument& msgid = arguments[next++];
    if (const auto* literal = std::get_if<LiteralArgument>(&msgid)) {
        call.msgid = literal->value;
        call.msgid_range = literal->range;
    } else if (const auto* concat = std::get_if<ConcatenationArgument>(&msgid)) {
        call.msgid = concat->value;
        call.msgid_range = concat->range;
        call.implicit_concat = true;
    } else if (const auto* other = std::get_if<NonConstantArgument>(&msgid)) {
        call.issue = other->issue;
        call.issue_range = other->range;
    }

    if (has_plural(kind) && left()) call.msgid_plural = constant_value(arguments[next++]);
    return call;
}

}  // namespace vorlane
