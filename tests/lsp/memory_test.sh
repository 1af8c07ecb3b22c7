#!/usr/bin/env bash
# memory_test.sh ROVAN_LSP
# What one large message costs rovan-lsp at its peak: at most 20 times the message, whether it
# is refused (a 57 MB array of empty objects, whose tree would cost 30 times its text; 2 MB of
# nesting) or taken (57 MB of two-digit numbers, about the most costly tree taken for its text). Each is followed
# by a request that must still be answered.
set -euo pipefail
server=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
check() {  # check NAME EXPECTED-CODE PYTHON-EXPRESSION-FOR-PARAMS
  local name=$1 code=$2
  python3 - "$3" >"$work/input" <<'PY'
import json, sys
params = eval(sys.argv[1])
def frame(body):
    sys.stdout.buffer.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
frame(b'{"jsonrpc":"2.0","id":1,"method":"rovan/unknown","params":' + params + b'}')
frame(json.dumps({"jsonrpc": "2.0", "id": 2, "method": "shutdown"}).encode())
frame(json.dumps({"jsonrpc": "2.0", "method": "exit"}).encode())
PY
  local size peak
  size=$(stat -c %s "$work/input")
  /usr/bin/time -f %M -o "$work/peak" "$server" <"$work/input" >"$work/output" || true
  peak=$(( $(tail -n 1 "$work/peak") * 1024 ))
  local answers
  answers=$(grep -ao '"code":-[0-9]*' "$work/output" | tr '\n' ' ')
  echo "$name: message of $size bytes, peak $peak bytes ($(( peak / size ))x), answers: $answers"
  if [ "$peak" -gt $(( 20 * size )) ]; then
    echo "  FAILED: more than 20 times the message"
    failed=1
  fi
  if [ "$answers" != "\"code\":$code \"code\":-32002 " ]; then
    echo "  FAILED: expected the code $code, then -32002 for the shutdown before initialize"
    failed=1
  fi
}

check "57 MB of empty objects" -32600 'b"[" + b"{}," * 19_000_000 + b"{}]"'
check "2 MB of nesting" -32600 'b"[" * 1_000_000 + b"]" * 1_000_000'
check "57 MB of small numbers" -32002 'b"[" + b"10," * 19_000_000 + b"0]"'
exit $failed
