#!/usr/bin/env bash
# Installs what is missing, builds, seeds a local server on first use and starts the designer.
# Settings and definitions stay in the per-user directories, never in the build tree.
set -euo pipefail
here=$PWD
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/deps.sh
# An optimised build without sanitizers: its benchmarks (build/bin/bench_*) are the ones to measure with.
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BENCH=ON -DZEL_TESTS=OFF
bin=$top/build/bin

# An XDG variable counts only when it holds an absolute path.
xdg() { case "${1:-}" in /*) printf '%s' "$1" ;; *) printf '%s' "$2" ;; esac; }
data=$(xdg "${XDG_DATA_HOME:-}" "$HOME/.local/share")/quorvane
config=$(xdg "${XDG_CONFIG_HOME:-}" "$HOME/.config")/quorvane
mkdir -p "$data" "$config"

export LEDRA_CONFIG=${LEDRA_CONFIG:-$data/ledra.conf}
case $LEDRA_CONFIG in /*) ;; *) LEDRA_CONFIG=$here/$LEDRA_CONFIG ;; esac
# Without a configuration the local server is seeded; databases that exist
# already are kept, and only the configuration is written for them.
if [ ! -f "$LEDRA_CONFIG" ]; then
  echo "seeding a local server under $data/servers"
  "$bin/ledradm" seed --config "$LEDRA_CONFIG" --root "$data/servers" "$top/tools/seed/local.server" || {
    echo "tools/run.sh: the local server could not be seeded; to start afresh, remove" \
         "$data/servers, $LEDRA_CONFIG and $(dirname "$LEDRA_CONFIG")/ledra.ini" >&2
    exit 1
  }
fi

# The user's copy of the sample definition, made once and kept with what the
# designer saves into it.  Without a file on the command line the designer
# opens it every time; New starts from it until Initial File names another.
sample=$data/sample.fmd
[ -f "$sample" ] || cp "$top/designer/shell/fixtures/sample.fmd" "$sample"
[ -f "$config/ZELDESK.INI" ] || printf '[ZELDESK]\nDefaultFMD=%s\n' "$sample" >"$config/ZELDESK.INI"

cd "$here"
[ $# -gt 0 ] || set -- "$sample"
exec "$bin/zeldesk" "$@"
