#!/usr/bin/env bash
# The README opens with its two commands, in a fenced code block so that Markdown shows them as two
# lines to copy.
#   readme_test.sh PATH/TO/README.md
set -euo pipefail
expected=$'```\nbash scripts/demo.sh\nbash scripts/test.sh\n```'
actual=$(head -n 4 "$1")
if [[ $actual == "$expected" ]]; then
    echo "1 passed, 0 failed"
else
    printf 'the README starts with\n%s\ninstead of\n%s\n' "$actual" "$expected" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
