#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the designer need,
# as root or through sudo; without either it names them and stops.
set -euo pipefail
PKGS=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
      qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
      libsqlite3-dev sqlite3 fonts-ipafont-gothic)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
by_hand() {
  echo "$1; as root, run:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
}
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  by_hand "missing Debian packages, and no sudo to install them"
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq || by_hand "apt-get update failed"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
  by_hand "installing the packages failed"
