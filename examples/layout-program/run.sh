#!/usr/bin/env bash
# Plays the workflow client for the example layout program: installs what is
# missing and builds the tree, writes the sample exchange file beside the
# program, starts it, and shows what the form control wrote back.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
cd "$top"
tools/deps.sh
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BENCH=ON -DZEL_TESTS=OFF  # the tree tools/run.sh builds
program=$top/build/bin/layout-program
cp "$here/layout-program.QVB" "$program.QVB"
"$program" "$@"
# One record a line: tag | items; 0x11 marks an unchanged element.
echo "$program.QVB now holds:"
tr '\0' '\n' <"$program.QVB" | awk '
    state == 0 { line = $0; state = 1; next }
    state == 1 { n = $0 + 0; if (n == 0) { print line; state = 0 } else state = 2; next }
    { line = line " | " ($0 == "\021" ? "(unchanged)" : $0); if (--n == 0) { print line; state = 0 } }'
