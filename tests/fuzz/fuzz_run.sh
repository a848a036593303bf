#!/usr/bin/env bash
# Runs one fuzzer of a FUZZ build over its seeds and its corpus (BUILD/fuzz/NAME/corpus);
# crashes land in BUILD/fuzz/NAME/crash-*.
#   tests/fuzz/fuzz_run.sh [--fresh] BUILD NAME [libFuzzer options...]
# --fresh starts from the seeds alone, so that a run with -seed is repeatable.
set -euo pipefail
fresh=0
if [ "${1:-}" = --fresh ]; then
  fresh=1
  shift
fi
build=$(cd "$1" && pwd)
name=$2
shift 2
work=$build/fuzz/$name
[ $fresh -eq 1 ] && rm -rf "$work/corpus"
mkdir -p "$work/corpus" "$work/seeds"

# A help seed: flags, topic, no steps, the index length, the index, the text.
help_seed() {
  local name=$1 base=$2 flags=$3 topic=$4 n
  n=$(stat -c %s "$base.HIX")
  {
    printf '%b' "\\x$(printf %02x "$flags")\\x$(printf %02x $((topic & 255)))\\x$(printf %02x $((topic >> 8)))\\x00"
    printf '%b' "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8)))"
    cat "$base.HIX" "$base.HLP"
  } >"$work/seeds/$name"
}

# A decoder seed: the flags byte, then bursts as input_decoder_fuzz.cpp reads them.
decoder_seed() {
  local name=$1
  shift
  printf '%b' "$@" >"$work/seeds/$name"
}

options=()
case $name in
  help)
    root=$(cd "$(dirname "$0")/../.." && pwd)
    helpc=$build/tools/helpc/helpc
    "$helpc" -o "$work/demo" "$root/tools/helpc/demo_help.txt" >/dev/null
    help_seed demo "$work/demo" 0 0
    printf 'topic 0 A\n| x\nsee 0 1\ntopic 1 B\nsee 1\n' >"$work/small.txt"
    "$helpc" -o "$work/small" "$work/small.txt" >/dev/null
    help_seed small "$work/small" 0 0
    help_seed small-topic "$work/small" 1 1
    options=(-max_len=16384)
    ;;
  input_decoder)
    # flags (code set, key strings), Esc wait; then bursts: gap, length, bytes,
    # cuts (+ 8 * ticks), (cut position, delay) per cut, tick times
    decoder_seed arrow '\x00\x64' '\x00\x03\x1b[A\x01\x01\x1e' '\xc8\x01x\x08\x64'
    decoder_seed sgr-mouse '\x00\x64' '\x00\x0b\x1b[<0;10;5M\x02\x03\x05\x08\x00' \
      '\x05\x0b\x1b[<0;90;5m\x01\x04\x50' '\x00\x0c\x1b[<32;11;6M\x00'
    decoder_seed classic-mouse '\x00\x64' '\x00\x06\x1b[M!!!\x01\x03\x10' '\x00\x06\x1b[M#!!\x00'
    decoder_seed lone-esc '\x00\x19' '\x00\x01\x1b\x00' '\x32\x01a\x08\x1e' \
      '\x00\x02\x1bx\x01\x01\x05'
    decoder_seed text '\x00\x64' '\x00\x07\xc3\xa4\x03\r\t\x7f\x00\x02\x01\x0a\x04\x00'
    decoder_seed key-strings '\x04\x64' '\x00\x08\x1bOP\x1b[15~\x02\x02\x14\x05\x14' \
      '\x00\x06\x1b[1;2P\x00'
    decoder_seed latin1 '\x01\x64' '\x00\x02\xe4\xfc\x01\x01\x00'
    decoder_seed latin9 '\x02\x64' '\x00\x02\xa4\xbd\x00'
    decoder_seed keys '\x00\x64' '\x00\x0d\x1b[1;5A\x1b[6~\x1bOQ\x03\x02\x00\x05\x00\x09\x32' \
      '\x00\x05\x1b\x1b[A\x01\x02\x1e' '\x00\x04\x1b[[A\x00'
    decoder_seed long-csi '\x00\x64' \
      '\x00\x2b\x1b[1111111111111111111111111111111111111111A\x01\x22\x00'
    options=(-max_len=4096)
    ;;
  *)
    echo "fuzz_run.sh: no fuzzer named $name" >&2
    exit 2
    ;;
esac

cd "$work"
exec "$build/tests/fuzz/${name}_fuzz" -timeout=10 -artifact_prefix="$work/" "${options[@]}" \
  "$@" corpus seeds
