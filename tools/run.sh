#!/usr/bin/env bash
# Installs what is missing, builds, seeds a local server on first use and starts the designer.
# Settings and definitions stay in the per-user directories, never in the build tree.
set -euo pipefail
here=$PWD
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/deps.sh
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_BENCH=OFF -DZEL_TESTS=OFF
bin=$top/build/bin

# An XDG variable counts only when it holds an absolute path.
xdg() { case "${1:-}" in /*) printf '%s' "$1" ;; *) printf '%s' "$2" ;; esac; }
data=$(xdg "${XDG_DATA_HOME:-}" "$HOME/.local/share")/quorvane
config=$(xdg "${XDG_CONFIG_HOME:-}" "$HOME/.config")/quorvane
mkdir -p "$data" "$config"

export LEDRA_CONFIG=${LEDRA_CONFIG:-$data/ledra.conf}
if [ -x "$bin/ledradm" ] && [ ! -f "$LEDRA_CONFIG" ]; then
  echo "seeding a local server under $data"
  "$bin/ledradm" seed --config "$LEDRA_CONFIG" --root "$data/servers" "$top/tools/seed/local.server"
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
