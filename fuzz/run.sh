#!/usr/bin/env bash
# Runs the libFuzzer harnesses built in BUILD_DIR/fuzz (make fuzz-build).
#
#   fuzz/run.sh [--smoke] BUILD_DIR SECONDS [HARNESS...]
#
# Each harness first runs every input of its seed corpus (fuzz/corpus/NAME,
# regression inputs included) whole, then fuzzes for SECONDS from the seeds
# that fit its input limit: a longer one would be cut to the limit, and would
# raise the length the fuzzer mutates up to from the first run on. A long run
# keeps what it finds in BUILD_DIR/fuzz-corpus/NAME, which grows from run to
# run and is never committed. A smoke run (--smoke, what `make test` does)
# starts from the seeds alone in a throw-away directory, with a fixed random
# seed.
# A crash, hang, leak or broken invariant is written to
# BUILD_DIR/fuzz-artifacts/NAME/ and makes the script fail; the output of a
# failed harness is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh [--smoke] BUILD_DIR SECONDS [HARNESS...]" >&2
  exit 2
fi
build=$1
seconds=$2
shift 2
all=(po_text catalog_fix code_actions config lsp_stream positions extract_python extract_jinja uri_path rename_literal
     field_literal code_lens_data)
names=("$@")
if [ ${#names[@]} -eq 0 ]; then names=("${all[@]}"); fi

# Dictionary and longest input of each harness.
declare -A dict=([po_text]=po [catalog_fix]=po [code_actions]=po [config]=config [lsp_stream]=jsonrpc
                 [code_lens_data]=jsonrpc [extract_python]=python [extract_jinja]=jinja)
declare -A max_len=([lsp_stream]=20000 [positions]=1024 [uri_path]=1024 [config]=4096 [rename_literal]=1024
                    [field_literal]=1024 [code_lens_data]=1024)

symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)
if [ -n "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH=$symbolizer; fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

logs=$build/fuzz-logs
mkdir -p "$logs"
passed=0
failed=0
for name in "${names[@]}"; do
  binary=$build/fuzz/fuzz_$name
  seeds=fuzz/corpus/$name
  if [ ! -x "$binary" ]; then echo "fuzz: $binary is not built" >&2; exit 2; fi
  artifacts=$build/fuzz-artifacts/$name
  mkdir -p "$artifacts"
  if [ $smoke -eq 1 ]; then
    work=$(mktemp -d)
    extra=(-seed=1)
  else
    work=$build/fuzz-corpus/$name
    mkdir -p "$work"
    extra=()
  fi
  limit=${max_len[$name]:-8192}
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$limit"
           -artifact_prefix="$artifacts/" -print_final_stats=1 "${extra[@]}")
  if [ -n "${dict[$name]:-}" ]; then options+=(-dict="fuzz/dict/${dict[$name]}.dict"); fi
  log=$logs/$name.log
  mapfile -t seed_files < <(find "$seeds" -maxdepth 1 -type f | sort)
  fitting=$(mktemp -d)
  for file in "${seed_files[@]}"; do
    if [ "$(stat -c %s "$file")" -le "$limit" ]; then cp "$file" "$fitting/"; fi
  done
  # Files named on the command line run once each, whole (with none named,
  # the binary would fuzz without end). New inputs go to the first directory;
  # the seeds are only read.
  replay=(true)
  if [ ${#seed_files[@]} -gt 0 ]; then replay=("$binary" -timeout=10 -rss_limit_mb=2048 "${seed_files[@]}"); fi
  if "${replay[@]}" >"$log" 2>&1 && "$binary" "${options[@]}" "$work" "$fitting" >>"$log" 2>&1; then
    passed=$((passed + 1))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    echo "fuzz $name: ok, ${runs:-?} runs, ${edges:-?} edges in ${seconds}s"
  else
    failed=$((failed + 1))
    echo "fuzz $name: FAILED (artifacts in $artifacts)"
    tail -n 60 "$log"
  fi
  rm -rf "$fitting"
  if [ $smoke -eq 1 ]; then rm -rf "$work"; fi
done
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ]
