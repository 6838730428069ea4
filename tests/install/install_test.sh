#!/usr/bin/env bash
# Runs the README's Install commands as written, for a user with a fresh
# home: the build is installed into ~/quorvane and then only what was
# installed is used: the admin tool seeds a server from share/quorvane (and
# again, as after tools/run.sh, and once its configuration is gone), the
# designer starts offscreen on the installed sample and is closed, and two
# programs are built against the installed package: a C caller that issues a
# form number, and the example layout program, which opens its form.
# Environment: ZEL_BUILD_DIR, ZEL_SOURCE_DIR, ZEL_CLOSEWINDOWS, the
# compilers ZEL_CC and ZEL_CXX, and the GNUInstallDirs directories
# ZEL_BINDIR, ZEL_LIBDIR, ZEL_INCLUDEDIR, ZEL_DATADIR.  Arguments: cmake options for the programs built here.
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME LEDRA_CONFIG
mkdir "$HOME"
prefix=$HOME/quorvane
bin=$prefix/$ZEL_BINDIR lib=$prefix/$ZEL_LIBDIR
include=$prefix/$ZEL_INCLUDEDIR/quorvane share=$prefix/$ZEL_DATADIR/quorvane

fail() {
    echo "install test: $*" >&2
    exit 1
}
# run LOG command...: runs the command with its output in LOG, shown on failure.
run() {
    local log=$1
    shift
    local status=0
    "$@" >"$log" 2>&1 || status=$?
    [ $status -eq 0 ] || { cat "$log"; fail "status $status: $*"; }
}

# readme PATTERN: the README's command that matches PATTERN, from its code
# blocks, with continued lines joined and the comment cut off.
readme() {
    local cmd
    cmd=$(awk '/^```/ { code = !code; next } code' "$ZEL_SOURCE_DIR/README.md" |
        sed -e ':a' -e '/\\$/ { N; s/\\\n */ /; ba' -e '}' -e 's/ *#.*//' | grep -m1 -e "$1") ||
        fail "README: no command matching $1"
    printf '%s\n' "$cmd"
}

# The packages the README lists are those tools/deps.sh installs.
listed=$(readme '^apt-get install ' | tr -s ' ' '\n' | grep -v -e '^$' -e '^apt-get$' -e '^install$' | sort)
needed=$(sed -n '/^PKGS=(/,/)/p' "$ZEL_SOURCE_DIR/tools/deps.sh" | tr -s ' ()' '[\n*]' | grep -v -e '^$' -e '^PKGS=' | sort)
[ "$listed" = "$needed" ] ||
    fail "the README's packages differ from tools/deps.sh's: $(tr '\n' ' ' <<<"$listed")/ $(tr '\n' ' ' <<<"$needed")"

# "build" is the tree the README's install command names.
mkdir "$work/src"
ln -s "$ZEL_BUILD_DIR" "$work/src/build"
install=$(readme '^cmake --install build ')
(cd "$work/src" && run "$work/install.log" bash -c "$install")

# Where each part lands.
for f in "$bin/zeldesk" "$bin/ledradm" "$include/zelserv.h" "$include/cchost_qt.h" \
         "$share/local.server" "$share/sample.fmd" "$lib/cmake/Quorvane/QuorvaneConfig.cmake"; do
    [ -e "$f" ] || fail "not installed: $f"
done
for l in ledra zeldlib zelserv zelbridg zelgen cchost zelpoint zellink zelcform zelcseal; do
    [ -e "$lib/lib$l.so" ] || fail "not installed: $lib/lib$l.so"
done
# The test switches stay in the build tree: no installed library exports one
# and no installed header declares one.
switches=$(nm -D --defined-only "$lib"/*.so | awk '$3 ~ /Test/ { print $3 }')
[ -z "$switches" ] || fail "installed libraries export test switches:" $switches
! grep -l "Test" "$include"/*.h || fail "installed headers declare test switches"
# The installed programs and libraries reach each other in the prefix, never
# in the build tree.
for f in "$bin"/* "$lib"/*.so; do
    deps=$(ldd "$f")
    if grep -q "not found" <<<"$deps" || grep -qF "$ZEL_BUILD_DIR" <<<"$deps"; then
        echo "$deps"
        fail "$f does not find its libraries in the prefix"
    fi
done

# Every C header compiles on its own as C and as C++; the control helpers as C++.
for h in "$include"/*.h; do
    name=$(basename "$h")
    case $name in
    cchost_qt.h) continue ;;   # needs Qt: the layout program below includes it
    cccontrol.h) ;;
    *) echo "#include \"$name\"" | "$ZEL_CC" -std=c99 -pedantic -Werror -fsyntax-only -I"$include" -x c - ||
           fail "$name does not compile on its own as C" ;;
    esac
    echo "#include \"$name\"" | "$ZEL_CXX" -std=c++17 -Werror -fsyntax-only -I"$include" -x c++ - ||
        fail "$name does not compile on its own as C++"
done

# A local server, seeded from the installed description where the library
# looks by default: on the fresh home; again, as after tools/run.sh, which
# seeds the same server; and once its configuration was removed.
seed=$(readme 'ledradm seed ')
config=$HOME/.local/share/quorvane/ledra.conf
run "$work/seed.log" bash -c "$seed"
[ -f "$config" ] || fail "the README's seed wrote no $config"
run "$work/seed-again.log" bash -c "$seed"
grep -q 'ZELDEFS.LDB: exists, left as it is$' "$work/seed-again.log" ||
    { cat "$work/seed-again.log"; fail "seeding the existing server did not say it was left"; }
rm "$config"
run "$work/seed-config.log" bash -c "$seed"
[ -f "$config" ] || fail "seeding the existing server did not write its configuration again"

# Qt programs run offscreen, with settings and locks in this test's own
# directories, and are closed from inside by the preloaded helper.
mkdir -m 700 "$work/run"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
# gui PROGRAM...: runs a Qt program with the helper preloaded.  LD_PRELOAD
# splits at blanks, so it names the libraries by file name only: the helper
# is found through LD_LIBRARY_PATH in a folder of its own, and in a sanitizer
# build the sanitizer's runtime, preloaded first, in the system's folders.
# Since that runtime's dlopen interceptor hides the caller's RUNPATH from
# dlopen (the loader still follows it for linked libraries), the library
# directory is named too, for the libraries bound by file name at run time.
mkdir "$work/preload"
cp "$ZEL_CLOSEWINDOWS" "$work/preload/"
asan=$(ldd "$bin/zeldesk" | awk '$1 ~ /^libasan/ { print $1 }')
gui() {
    local env=(LD_PRELOAD="${asan:+$asan }$(basename "$ZEL_CLOSEWINDOWS")" LD_LIBRARY_PATH="$work/preload${asan:+:$lib}")
    timeout 120 env "${env[@]}" "$@"
}

# The README's designer command: it finds its libraries from bin/ and opens
# the installed sample.
designer=$(readme '/bin/zeldesk ')
eval "designer=($designer)"
run "$work/zeldesk.log" gui "${designer[@]}"
grep -qx "window: Purchase Order" "$work/zeldesk.log" || { cat "$work/zeldesk.log"; fail "the designer did not show the sample"; }
[ -f "$HOME/.config/quorvane/ZELDESK.INI" ] || fail "closing the designer wrote no settings into the user's configuration folder"
[ ! -e "$bin/ZELDESK.INI" ] || fail "the designer wrote its settings into the installed tree"

# A C caller issues a form number through the installed server library.
run "$work/caller.log" cmake -S "$ZEL_SOURCE_DIR/tests/install/caller" -B "$work/caller" \
    -DCMAKE_PREFIX_PATH="$prefix" "$@"
run "$work/caller-build.log" cmake --build "$work/caller"
run "$work/caller.out" "$work/caller/caller" "$share/sample.fmd"
grep -Eqx "form QVF01[A-Z0-5]{3} number A-SRV0100001" "$work/caller.out" ||
    { cat "$work/caller.out"; fail "the caller issued no form number"; }

# The README's layout-program steps as written, from the top of a source
# tree (the build's own compiler options added): the example layout program,
# built against the installed package, loads the installed controls and
# opens its form from the installed sample; closed unfinished, it leaves the
# close result (finish value 4 for an ACTIVE form).
author=$work/author
mkdir "$author"
ln -s "$ZEL_SOURCE_DIR/examples" "$ZEL_SOURCE_DIR/tests" "$author/"
example=$author/build-example
configure=$(readme '^cmake -S examples/layout-program ')
(cd "$author" && run "$work/example.log" bash -c "$configure $(printf ' %q' "$@")")
(cd "$author" && run "$work/example-build.log" bash -c "$(readme '^cmake --build build-example')")
(cd "$author" && run "$work/example-copy.log" bash -c "$(readme '^cp .*layout-program.QVB build-example')")
# (Programs under the preloaded helper start straight, never through a shell.)
start=$(readme '^build-example/layout-program')
eval "start=($start)"
(cd "$author" && run "$work/example.out" gui "${start[@]}")
grep -qx "window: Form PO-0042" "$work/example.out" || { cat "$work/example.out"; fail "the layout program did not show its form"; }
result=$(tr '\0' '\n' <"$example/layout-program.QVB" | grep -A3 -x C0 | tr '\n' ' ')
[ "$result" = "C0 0002 0000 4 " ] || fail "unexpected result record: $result"

# The README's C layout program: the installed C header and control host
# only, no Qt of its own.  The load's box and the end dialog are closed as a
# user would; the end dialog's first button (approve) finishes the form.
(cd "$author" && run "$work/formhost-build.log" bash -c "$(readme '^cc -o formhost ') $ZEL_C_FLAGS")
readelf -d "$author/formhost" | grep NEEDED | grep -q 'libcchost\.so' || fail "formhost does not link the control host"
! readelf -d "$author/formhost" | grep NEEDED | grep -q 'Qt' || fail "formhost links Qt itself"
start=$(readme '^\./formhost ')
eval "start=($start)"
(cd "$author" && ZEL_CLOSE_MODAL=1 run "$work/formhost.out" gui "${start[@]}")
expected="modal: ZELCFORM.VBX: ZEL7007E Cannot open temporary file.
$author/formhost.QVB
without exchange file: refused
ITEM: Toner cartridge
modal: : 
end dialog closed: TQRC -1
end dialog, first button: TQRC 0
done"
# (Qt's own remarks on stderr are left out.)
[ "$(grep -E '^(modal: |without |ITEM: |end dialog|done$|/)' "$work/formhost.out")" = "$expected" ] ||
    { cat "$work/formhost.out"; fail "the C layout program did not run as the README says"; }
result=$(tr '\0' '\n' <"$author/formhost.QVB" | grep -A3 -x C0 | tr '\n' ' ')
[ "$result" = "C0 0002 0000 1 " ] || fail "unexpected result record of the C program: $result"
echo "installed tree works: $(cat "$work/caller.out")"
