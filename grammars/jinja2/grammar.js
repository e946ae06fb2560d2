/**
 * Jinja2 templates, as far as a translation linter needs them: prints,
 * comments, text and every built-in tag, plus any other tag name as a custom
 * block closed by the next "end..." tag in its body. Closing names are never
 * compared with opening names.
 *
 * Whitespace classes are spelled out (no `\s`): generator versions disagree
 * about what `\s` covers.
 */

// A higher level binds tighter.
const PREC = {
  ternary: 1,
  or: 2,
  and: 3,
  unary: 4,
  test: 5,
  compare: 6,
  concat: 7,
  add: 8,
  mul: 9,
  pow: 10,
  filter: 11,
};

// Keywords win over identifiers and word operators even when more name
// characters follow ("iffy" right after "{%" is `if` and `fy`).
const KEYWORD_PREC = 1;

function keyword(word) {
  return token(prec(KEYWORD_PREC, word));
}

// `item (, item)* ,?` inside the given brackets, possibly empty.
function bracketed(open, item, close) {
  return seq(open, optional(seq(item, repeat(seq(',', item)), optional(','))), close);
}

function binary(level, $, operator, right_assoc = false) {
  const wrap = right_assoc ? prec.right : prec.left;
  return wrap(level, seq(
    field('left', $._expression),
    field('operator', operator),
    field('right', $._expression),
  ));
}

module.exports = grammar({
  name: 'jinja2',

  extras: (_) => [/[\t\n\v\f\r ]/],

  // `_error_sentinel` is never used by a rule. The parser marks every external
  // token valid while it recovers from an error; the scanner refuses to scan
  // when it sees the sentinel valid, so recovery cannot swallow the rest of the
  // template as raw content.
  externals: ($) => [$.raw_content, $._error_sentinel],

  supertypes: ($) => [
    $._node,
    $._literal,
    $._primary_expression,
    $._expression,
  ],

  conflicts: ($) => [
    [$.subscript, $._expression],
    [$._literal, $.trans_open],
    [$.function_call, $._primary_expression],
    [$._primary_expression, $.unpacking],
    [$.filter_name],
  ],

  rules: {
    source_file: ($) => repeat($._node),

    _node: ($) => choice(
      $.print,
      $.if_statement,
      $.for_statement,
      $.extends_statement,
      $.include_statement,
      $.block_statement,
      $.macro_statement,
      $.import_statement,
      $.from_statement,
      $.set_statement,
      $.set_block,
      $.call_block,
      $.with_statement,
      $.trans_statement,
      $.do_statement,
      $.autoescape_statement,
      $.raw_statement,
      $.debug_statement,
      $.filter_statement,
      $.custom_statement,
      $.comment,
      $.text,
    ),

    statement_begin: (_) => token(choice('{%', '{%-')),
    statement_end: (_) => token(choice('%}', '-%}')),
    comment_begin: (_) => token(choice('{#', '{#-')),
    comment_end: (_) => token(choice('#}', '-#}')),
    print_begin: (_) => token(choice('{{', '{{-')),
    print_end: (_) => token(choice('}}', '-}}')),

    identifier: (_) => /[a-zA-Z_][a-zA-Z0-9_]*/,

    // ---- expressions ----

    string: (_) => choice(
      seq('"', repeat(choice(/[^"\\]/, /\\./)), '"'),
      seq('\'', repeat(choice(/[^'\\]/, /\\./)), '\''),
    ),

    number: (_) => token(choice(
      /0[xX][0-9a-fA-F]+/,
      /0[oO][0-7]+/,
      /0[bB][01]+/,
      /[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?/,
    )),

    boolean: (_) => choice('true', 'false', 'True', 'False'),

    none: (_) => choice('none', 'None'),

    keyword_argument: ($) => seq(
      field('name', $.identifier),
      '=',
      field('value', $._expression),
    ),

    _argument: ($) => choice(
      $.keyword_argument,
      field('positional_argument', $._expression),
    ),

    _argument_list: ($) => bracketed('(', $._argument, ')'),

    function_call: ($) => seq(
      field('name', choice($.identifier, $.function_call)),
      $._argument_list,
    ),

    method_call: ($) => seq(
      field('object', $._primary_expression),
      '.',
      field('method', $.identifier),
      $._argument_list,
    ),

    // Among custom tag arguments "a.b (1)" is two arguments, like "- x [1]":
    // the dotted name ends before a "(" that may start the next argument.
    attribute_access: ($) => prec.left(seq(
      field('object', $._primary_expression),
      '.',
      field('attribute', choice($.identifier, $.number)),
    )),

    slice: ($) => seq(
      optional(field('start', $._expression)),
      ':',
      optional(field('stop', $._expression)),
      optional(seq(':', optional(field('step', $._expression)))),
    ),

    subscript: ($) => seq(
      field('object', $._primary_expression),
      '[',
      choice($.slice, field('index', $._expression)),
      ']',
    ),

    list: ($) => bracketed('[', $._expression, ']'),

    tuple: ($) => choice(
      seq('(', ')'),
      seq('(', $._expression, ',', ')'),
      seq('(', $._expression, ',', $._expression, repeat(seq(',', $._expression)), optional(','), ')'),
    ),

    pair: ($) => seq(
      field('key', $._expression),
      ':',
      field('value', $._expression),
    ),

    dict: ($) => bracketed('{', $.pair, '}'),

    parenthesized_expression: ($) => seq('(', $._expression, ')'),

    filter_name: ($) => seq(
      field('name', $.identifier),
      optional($._argument_list),
    ),

    // The pipe takes the whitespace before it, so it never becomes a node.
    filter: ($) => prec(PREC.filter, seq(
      field('value', choice($._primary_expression, $.unary_expression)),
      repeat1(seq(/[\t\n\v\f\r ]*\|/, field('filter', $.filter_name))),
    )),

    _literal: ($) => choice(
      $.number,
      $.string,
      $.boolean,
      $.none,
      $.list,
      $.tuple,
      $.dict,
    ),

    _primary_expression: ($) => choice(
      $.identifier,
      $.function_call,
      $.method_call,
      $.attribute_access,
      $.subscript,
      $.parenthesized_expression,
      $._literal,
    ),

    binary_expression: ($) => choice(
      binary(PREC.or, $, 'or'),
      binary(PREC.and, $, 'and'),
      binary(PREC.compare, $, '=='),
      binary(PREC.compare, $, '!='),
      binary(PREC.compare, $, '<'),
      binary(PREC.compare, $, '>'),
      binary(PREC.compare, $, '<='),
      binary(PREC.compare, $, '>='),
      binary(PREC.compare, $, 'in'),
      prec.left(PREC.compare, seq(
        field('left', $._expression),
        field('operator', alias('not', 'not in')),
        field('operator', alias('in', 'not in')),
        field('right', $._expression),
      )),
      binary(PREC.concat, $, '~'),
      binary(PREC.add, $, '+'),
      binary(PREC.add, $, '-'),
      binary(PREC.mul, $, '*'),
      binary(PREC.mul, $, '/'),
      binary(PREC.mul, $, '//'),
      binary(PREC.mul, $, '%'),
      binary(PREC.pow, $, '**', true),
    ),

    // ---- keywords ----

    is_keyword: (_) => keyword('is'),
    not_keyword: (_) => keyword('not'),
    if_keyword: (_) => keyword('if'),
    elif_keyword: (_) => keyword('elif'),
    else_keyword: (_) => keyword('else'),
    endif_keyword: (_) => keyword('endif'),
    for_keyword: (_) => keyword('for'),
    in_keyword: (_) => keyword('in'),
    endfor_keyword: (_) => keyword('endfor'),
    recursive_keyword: (_) => keyword('recursive'),
    extends_keyword: (_) => keyword('extends'),
    block_keyword: (_) => keyword('block'),
    endblock_keyword: (_) => keyword('endblock'),
    scoped_keyword: (_) => keyword('scoped'),
    required_keyword: (_) => keyword('required'),
    include_keyword: (_) => keyword('include'),
    ignore_keyword: (_) => keyword('ignore'),
    missing_keyword: (_) => keyword('missing'),
    with_keyword: (_) => keyword('with'),
    without_keyword: (_) => keyword('without'),
    context_keyword: (_) => keyword('context'),
    macro_keyword: (_) => keyword('macro'),
    endmacro_keyword: (_) => keyword('endmacro'),
    import_keyword: (_) => keyword('import'),
    from_keyword: (_) => keyword('from'),
    as_keyword: (_) => keyword('as'),
    set_keyword: (_) => keyword('set'),
    endset_keyword: (_) => keyword('endset'),
    call_keyword: (_) => keyword('call'),
    endcall_keyword: (_) => keyword('endcall'),
    endwith_keyword: (_) => keyword('endwith'),
    trans_keyword: (_) => keyword('trans'),
    endtrans_keyword: (_) => keyword('endtrans'),
    pluralize_keyword: (_) => keyword('pluralize'),
    trimmed_keyword: (_) => keyword('trimmed'),
    do_keyword: (_) => keyword('do'),
    autoescape_keyword: (_) => keyword('autoescape'),
    endautoescape_keyword: (_) => keyword('endautoescape'),
    raw_keyword: (_) => keyword('raw'),
    endraw_keyword: (_) => keyword('endraw'),
    debug_keyword: (_) => keyword('debug'),
    filter_keyword: (_) => keyword('filter'),
    endfilter_keyword: (_) => keyword('endfilter'),
    unary_expression: ($) => choice(
      prec(PREC.unary, seq(
        field('operator', 'not'),
        field('operand', $._expression),
      )),
      prec(PREC.unary, seq(
        field('operator', choice('+', '-')),
        field('operand', choice($._primary_expression, $.unary_expression)),
      )),
    ),

    test_call: ($) => seq(
      field('name', $.identifier),
      field('argument', choice($.identifier, $.number, $.string, $.boolean, $.none)),
    ),

    test_expression: ($) => prec(PREC.test, seq(
      field('value', $._expression),
      $.is_keyword,
      optional($.not_keyword),
      field('test', choice($.identifier, $.boolean, $.none, $.function_call, $.test_call)),
    )),

    ternary_expression: ($) => prec.right(PREC.ternary, seq(
      field('value', $._expression),
      $.if_keyword,
      field('condition', $._expression),
      optional(seq($.else_keyword, field('alternative', $._expression))),
    )),

    _expression: ($) => choice(
      $.filter,
      $._primary_expression,
      $.binary_expression,
      $.unary_expression,
      $.test_expression,
      $.ternary_expression,
    ),

    // ---- template level ----

    print: ($) => seq($.print_begin, $._expression, $.print_end),

    if_open: ($) => seq($.statement_begin, $.if_keyword, field('condition', $._expression), $.statement_end),
    elif_clause: ($) => seq($.statement_begin, $.elif_keyword, field('condition', $._expression), $.statement_end),
    else_clause: ($) => seq($.statement_begin, $.else_keyword, $.statement_end),
    if_close: ($) => seq($.statement_begin, $.endif_keyword, $.statement_end),

    // Every node but `extends`, which stands only at the top level.
    _body_node: ($) => choice(
      $.print,
      $.if_statement,
      $.for_statement,
      $.include_statement,
      $.block_statement,
      $.macro_statement,
      $.import_statement,
      $.from_statement,
      $.set_statement,
      $.set_block,
      $.call_block,
      $.with_statement,
      $.trans_statement,
      $.do_statement,
      $.autoescape_statement,
      $.raw_statement,
      $.debug_statement,
      $.filter_statement,
      $.custom_statement,
      $.comment,
      $.text,
    ),

    if_statement: ($) => seq(
      $.if_open,
      repeat(choice($._body_node, $.elif_clause, $.else_clause)),
      $.if_close,
    ),

    unpacking: ($) => choice(
      seq($.identifier, repeat1(seq(',', $.identifier)), optional(',')),
      seq('(', $.identifier, repeat1(seq(',', $.identifier)), optional(','), ')'),
    ),

    _for_target: ($) => choice($.identifier, $.unpacking),

    // "{% for x in items if x %}" filters the loop: the "if" is no ternary
    // on the iterable.
    for_condition: ($) => prec(PREC.ternary + 1, seq($.if_keyword, field('condition', $._expression))),

    for_open: ($) => seq(
      $.statement_begin,
      $.for_keyword,
      field('target', $._for_target),
      $.in_keyword,
      field('iterable', $._expression),
      optional($.for_condition),
      optional($.recursive_keyword),
      $.statement_end,
    ),
    for_close: ($) => seq($.statement_begin, $.endfor_keyword, $.statement_end),

    for_statement: ($) => seq(
      $.for_open,
      repeat($._body_node),
      optional(seq($.else_clause, repeat($._body_node))),
      $.for_close,
    ),

    extends_statement: ($) => seq(
      $.statement_begin,
      $.extends_keyword,
      field('template', $._expression),
      $.statement_end,
    ),

    ignore_missing: ($) => seq($.ignore_keyword, $.missing_keyword),
    with_context: ($) => seq($.with_keyword, $.context_keyword),
    without_context: ($) => seq($.without_keyword, $.context_keyword),

    include_statement: ($) => seq(
      $.statement_begin,
      $.include_keyword,
      field('template', $._expression),
      optional($.ignore_missing),
      optional(choice($.with_context, $.without_context)),
      $.statement_end,
    ),

    block_open: ($) => seq(
      $.statement_begin,
      $.block_keyword,
      field('name', $.identifier),
      optional($.scoped_keyword),
      optional($.required_keyword),
      $.statement_end,
    ),
    block_close: ($) => seq(
      $.statement_begin,
      $.endblock_keyword,
      optional(field('name', $.identifier)),
      $.statement_end,
    ),
    block_statement: ($) => seq($.block_open, repeat($._body_node), $.block_close),

    parameter: ($) => choice(
      field('name', $.identifier),
      seq('*', field('name', $.identifier)),
      seq('**', field('name', $.identifier)),
      seq(field('name', $.identifier), '=', field('default', $._expression)),
    ),

    _parameter_list: ($) => bracketed('(', $.parameter, ')'),

    macro_open: ($) => seq(
      $.statement_begin,
      $.macro_keyword,
      field('name', $.identifier),
      $._parameter_list,
      $.statement_end,
    ),
    macro_close: ($) => seq(
      $.statement_begin,
      $.endmacro_keyword,
      optional(field('name', $.identifier)),
      $.statement_end,
    ),
    macro_statement: ($) => seq($.macro_open, repeat($._body_node), $.macro_close),

    import_statement: ($) => seq(
      $.statement_begin,
      $.import_keyword,
      field('template', $._expression),
      $.as_keyword,
      field('alias', $.identifier),
      optional(choice($.with_context, $.without_context)),
      $.statement_end,
    ),

    import_name: ($) => seq(
      field('name', $.identifier),
      optional(seq($.as_keyword, field('alias', $.identifier))),
    ),

    from_statement: ($) => seq(
      $.statement_begin,
      $.from_keyword,
      field('template', $._expression),
      $.import_keyword,
      $.import_name,
      repeat(seq(',', $.import_name)),
      optional(choice($.with_context, $.without_context)),
      $.statement_end,
    ),

    set_statement: ($) => seq($.statement_begin, $.set_keyword, $.assignment, $.statement_end),

    set_block_open: ($) => seq(
      $.statement_begin,
      $.set_keyword,
      field('target', $.identifier),
      optional(seq(
        '|', field('filter', $.filter_name),
        repeat(seq('|', field('filter', $.filter_name))),
      )),
      $.statement_end,
    ),
    set_block_close: ($) => seq($.statement_begin, $.endset_keyword, $.statement_end),
    set_block: ($) => seq($.set_block_open, repeat($._body_node), $.set_block_close),

    caller_args: ($) => bracketed('(', field('name', $.identifier), ')'),

    // A dotted name or a call on one ("m.n.render(1)"); only plain names may
    // stand before the dots of a call tag.
    _dotted_name: ($) => seq(
      field('object', choice($.identifier, alias($._dotted_name, $.attribute_access))),
      '.',
      field('attribute', $.identifier),
    ),
    _dotted_call: ($) => seq(
      field('object', choice($.identifier, alias($._dotted_name, $.attribute_access))),
      '.',
      field('method', $.identifier),
      $._argument_list,
    ),

    call_open: ($) => seq(
      $.statement_begin,
      $.call_keyword,
      optional($.caller_args),
      field('call', choice($.function_call, alias($._dotted_call, $.method_call))),
      $.statement_end,
    ),
    call_close: ($) => seq($.statement_begin, $.endcall_keyword, $.statement_end),
    call_block: ($) => seq($.call_open, repeat($._body_node), $.call_close),

    _assignment_target: ($) => choice($.identifier, $.attribute_access),

    assignment: ($) => seq(
      field('name', choice($.unpacking, $._assignment_target)),
      '=',
      field('value', $._expression),
    ),

    with_arguments: ($) => seq($.assignment, repeat(seq(',', $.assignment))),
    with_open: ($) => seq(
      $.statement_begin,
      $.with_keyword,
      optional(field('arguments', $.with_arguments)),
      $.statement_end,
    ),
    with_close: ($) => seq($.statement_begin, $.endwith_keyword, $.statement_end),
    with_statement: ($) => seq($.with_open, repeat($._body_node), $.with_close),

    trans_arguments: ($) => seq($.assignment, repeat(seq(',', $.assignment))),
    trans_open: ($) => seq(
      $.statement_begin,
      $.trans_keyword,
      optional(field('context', $.string)),
      optional($.trimmed_keyword),
      optional(field('arguments', $.trans_arguments)),
      $.statement_end,
    ),
    pluralize_clause: ($) => seq(
      $.statement_begin,
      $.pluralize_keyword,
      optional(field('variable', $.identifier)),
      $.statement_end,
    ),
    trans_close: ($) => seq($.statement_begin, $.endtrans_keyword, $.statement_end),
    trans_statement: ($) => seq(
      $.trans_open,
      repeat(choice($.text, $.print)),
      optional(seq($.pluralize_clause, repeat(choice($.text, $.print)))),
      $.trans_close,
    ),

    do_statement: ($) => seq(
      $.statement_begin,
      $.do_keyword,
      field('expression', $._expression),
      $.statement_end,
    ),

    autoescape_open: ($) => seq(
      $.statement_begin,
      $.autoescape_keyword,
      optional(field('value', $._expression)),
      $.statement_end,
    ),
    autoescape_close: ($) => seq($.statement_begin, $.endautoescape_keyword, $.statement_end),
    autoescape_statement: ($) => seq($.autoescape_open, repeat($._body_node), $.autoescape_close),

    raw_open: ($) => seq($.statement_begin, $.raw_keyword, $.statement_end),
    raw_close: ($) => seq($.statement_begin, $.endraw_keyword, $.statement_end),
    raw_statement: ($) => seq($.raw_open, optional($.raw_content), $.raw_close),

    debug_statement: ($) => seq($.statement_begin, $.debug_keyword, $.statement_end),

    filter_open: ($) => seq(
      $.statement_begin,
      $.filter_keyword,
      field('filter', $.filter_name),
      repeat(seq('|', field('filter', $.filter_name))),
      $.statement_end,
    ),
    filter_close: ($) => seq($.statement_begin, $.endfilter_keyword, $.statement_end),
    filter_statement: ($) => seq($.filter_open, repeat($._body_node), $.filter_close),

    // Any other tag opens a custom block; its arguments follow one another
    // without separators.
    _custom_argument: ($) => $._expression,

    custom_statement: ($) => seq($.custom_open, repeat($._body_node), $.custom_close),

    custom_open: ($) => seq(
      $.statement_begin,
      field('name', $.identifier),
      repeat(field('argument', choice($.keyword_argument, $._custom_argument))),
      $.statement_end,
    ),

    // Closed by the first "end..." tag directly in the body, whatever its name.
    custom_close: ($) => seq(
      $.statement_begin,
      field('name', alias(token(prec(KEYWORD_PREC, /end[a-zA-Z_][a-zA-Z0-9_]*/)), $.identifier)),
      $.statement_end,
    ),

    comment_content: (_) => token(repeat1(choice(/[^#-]/, /#[^}]/, /-[^#]/))),

    comment: ($) => seq(
      $.comment_begin,
      optional(field('body', $.comment_content)),
      $.comment_end,
    ),

    // Text is cut at every "{": a "{" that opens no tag is text with the one
    // character after it.
    text: (_) => choice(/[^{]+/, /\{[^{%#]/),
  },
});
