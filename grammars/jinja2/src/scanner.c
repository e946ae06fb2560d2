// External scanner of the Jinja2 grammar: the content of raw blocks.
//
// `raw_content` is everything after "{% raw %}" up to the "{%" of the first
// tag that reads "endraw" after an optional "-" and blanks ("{%endraw",
// "{%- endraw" and even "{% endrawx" close it; "{%+ endraw" does not). It is
// never empty, and without a closing tag it runs to the end of the template.
// The scanner keeps no state and reads every character once.

#include "tree_sitter/parser.h"

#include <stdbool.h>

enum TokenType {
  RAW_CONTENT,
  // Never used by a rule. tree-sitter marks every external token valid while
  // it recovers from a syntax error; without this check the scanner would
  // then take the whole remaining template as raw content.
  ERROR_SENTINEL,
};

void *tree_sitter_jinja2_external_scanner_create(void) { return NULL; }

void tree_sitter_jinja2_external_scanner_destroy(void *payload) { (void)payload; }

unsigned tree_sitter_jinja2_external_scanner_serialize(void *payload, char *buffer) {
  (void)payload;
  (void)buffer;
  return 0;
}

void tree_sitter_jinja2_external_scanner_deserialize(void *payload, const char *buffer, unsigned length) {
  (void)payload;
  (void)buffer;
  (void)length;
}

static inline void advance(TSLexer *lexer) { lexer->advance(lexer, false); }

static inline bool at_char(TSLexer *lexer, int32_t c) { return !lexer->eof(lexer) && lexer->lookahead == c; }

bool tree_sitter_jinja2_external_scanner_scan(void *payload, TSLexer *lexer, const bool *valid_symbols) {
  (void)payload;
  if (valid_symbols[ERROR_SENTINEL] || !valid_symbols[RAW_CONTENT] || lexer->eof(lexer)) {
    return false;
  }

  static const char closing_word[] = "endraw";
  bool has_content = false;
  for (;;) {
    // Try to read a closing tag; whatever is consumed before the match fails
    // is content.
    bool matched = false;
    if (lexer->lookahead != '{') {
      advance(lexer);
    } else {
      advance(lexer);
      if (at_char(lexer, '%')) {
        advance(lexer);
        if (at_char(lexer, '-')) advance(lexer);
        while (at_char(lexer, '\t') || at_char(lexer, '\n') || at_char(lexer, '\r') || at_char(lexer, ' ')) {
          advance(lexer);
        }
        matched = true;
        for (const char *c = closing_word; *c != '\0'; ++c) {
          if (!at_char(lexer, *c)) {
            matched = false;
            break;
          }
          advance(lexer);
        }
      }
    }

    if (matched) {
      // The token ends where it was last marked: just before this tag's "{".
      if (!has_content) return false;
      lexer->result_symbol = RAW_CONTENT;
      return true;
    }

    lexer->mark_end(lexer);
    if (lexer->eof(lexer)) {
      lexer->result_symbol = RAW_CONTENT;
      return true;
    }
    has_content = true;
  }
}
