#!/usr/bin/env bash
# Installs what is missing, builds, seeds a local server on first use and starts the designer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/deps.sh
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BENCH=OFF -DZEL_TESTS=OFF
bin=$top/build/bin

data=${XDG_DATA_HOME:-$HOME/.local/share}/quorvane
export LEDRA_CONFIG=${LEDRA_CONFIG:-$data/ledra.conf}
if [ -x "$bin/ledradm" ] && [ ! -f "$LEDRA_CONFIG" ]; then
  echo "seeding a local server under $data"
  "$bin/ledradm" seed --config "$LEDRA_CONFIG" --root "$data/servers" "$top/tools/seed/local.server"
fi

# A first run opens a copy of the sample definition; later runs open what
# the designer remembers (DefaultFMD) or the file named on the command line.
if [ $# -eq 0 ] && [ ! -f "$data/sample.fmd" ]; then
  mkdir -p "$data"
  cp "$top/designer/shell/fixtures/sample.fmd" "$data/sample.fmd"
  set -- "$data/sample.fmd"
fi
exec "$bin/zeldesk" "$@"
