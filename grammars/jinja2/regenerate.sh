#!/usr/bin/env bash
# Regenerates src/parser.c, src/grammar.json and src/node-types.json from
# grammar.js with tree-sitter's parser generator (0.25 or newer, for ABI 15),
# then writes src/grammar.stamp, which a unit test compares with the hashes of
# grammar.js and src/scanner.c so that a stale parser.c is noticed.
#
#   grammars/jinja2/regenerate.sh [generator command]
#
# The generator command runs in this directory and must generate the parser
# for ./grammar.js (default: "tree-sitter generate").
set -euo pipefail
cd "$(dirname "$0")"

generator=${1:-tree-sitter generate}
$generator

# parser.h comes from the tree-sitter runtime at build time; keep no copy.
rm -rf src/tree_sitter

node stamp.mjs > src/grammar.stamp
echo "regenerated; stamp:"
cat src/grammar.stamp
