#pragma once
// A byte scan that tells, before any parse, that a Python source cannot hold
// a call of any keyword, or a template neither such a call nor a trans block,
// so that the parse can be skipped. Most files of a
// project call no gettext function at all, and parsing them is most of the
// time a scan of the sources takes.
//
// The test never drops a call the parser finds, including calls the parser
// places while recovering from errors (`_ $ ("x")`, `"s"!egettext ("a")`,
// `1.e5gettext("a")`): it looks at the runs of [A-Za-z0-9_] bytes, not at
// tokens. A file may hold a call when some run
// - equals a keyword, or
// - ends with a keyword and starts with a digit, follows "!" or "\", or
//   follows a run that starts with a digit and a ".".
// With a keyword that is not a plain ASCII identifier nothing is filtered.
#include <string>
#include <string_view>
#include <vector>

#include "extract/keywords.h"

namespace vorlane {

class SourcePrefilter {
public:
    // The built-in keywords and those of `keywords`.
    explicit SourcePrefilter(const KeywordMap& keywords);

    // False only when extract_python(text, keywords) is certain to find no call.
    bool may_hold_call(std::string_view text) const;

    // False only when extract_jinja(text, keywords) is certain to find no
    // record: the call test, and no "trans" anywhere in the text.
    bool may_hold_template_record(std::string_view text) const;

private:
    bool is_keyword(std::string_view run) const;
    bool ends_with_keyword(std::string_view run) const;

    KeywordMap keywords_;  // its own copy: a handful of names
    std::vector<std::string> names_;  // every keyword, for the suffix test
    bool filters_ = true;  // false when some keyword is not a plain ASCII identifier
    bool last_bytes_[256] = {};  // last bytes of the keywords
};

}  // namespace vorlane
