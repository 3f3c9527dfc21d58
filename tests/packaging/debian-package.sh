#!/usr/bin/env bash
# The Debian package as a colleague would get it: built by CPack from the
# build tree, checked by lintian (no errors), installed with dpkg into a
# throw-away root whose package list is this machine's (so every dependency
# must be a real, installed Debian package), run from there (each program's
# --version, a short sweep and its pictures), verified and removed, leaving
# nothing behind.
# Usage: debian-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
die() { echo "FAIL: $*"; exit 1; }

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (see tools/packages.txt)"
done
[ -f "$build/CPackConfig.cmake" ] || skip "the build has no package configuration"
# The programs look for their data where the build was told they would be
# installed; a package of a build for another prefix would look elsewhere.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ "$prefix" = /usr ] || skip "the build is made for $prefix; a Debian package comes from a build for /usr"

work=$(mktemp -d "${TMPDIR:-/tmp}/nolva-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- build ---
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; die "cpack"; }
debs=("$work"/out/nolva_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || die "cpack made no nolva_*.deb"
deb=${debs[0]}
echo "built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --field "$deb" Depends | grep -q -- '-dev\b' && die "the package depends on a -dev package"
# nolva-sweep knows start files by a digest from libcrypto, which dpkg-shlibdeps must have found.
dpkg-deb --field "$deb" Depends | grep -q '\blibssl3\b' || die "the package does not depend on libssl3 (libcrypto)"

# --- lintian: errors fail; the rest is shown ---
lintian --pedantic --display-info "$deb" > "$work/lintian.log" 2>&1 || true
grep -v '^running with root' "$work/lintian.log" || true
grep -q '^E: ' "$work/lintian.log" && die "lintian reports errors"

# --- install into a throw-away root that knows this machine's packages ---
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
touch "$root/var/lib/dpkg/available"
# The package's scripts run without a chroot, told the root by DPKG_ROOT.
asroot=(--force-script-chrootless)
[ "$(id -u)" -eq 0 ] || asroot+=(--force-not-root)
dpkg --root="$root" "${asroot[@]}" --log=/dev/null -i "$deb" > "$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log"; die "dpkg -i (are its dependencies installed here?)"; }
dpkg --root="$root" "${asroot[@]}" -V nolva || die "the installed files differ from the package's"

bin=$root/usr/bin
version=$(dpkg-deb --field "$deb" Version)
for p in nolva nolva-sim nolva-sweep nolva-plot; do
  [ -x "$bin/$p" ] || die "$p is not in the package"
  out=$(QT_QPA_PLATFORM=offscreen "$bin/$p" --version 2>&1) || die "$p --version: $out"
  grep -q -i "^$p $version$" <<<"$out" || die "$p --version says '$out', not '$p $version'"
done
for f in examples/noise.toml typology/vowel-inventories.tsv; do
  [ -f "$root/usr/share/nolva/$f" ] || die "share/nolva/$f is not in the package"
done

# A short sweep, entirely from the installed programs: the sweep must run
# the nolva-sim beside it, and its plot the nolva-plot beside it.
cat > "$work/short.toml" <<'EOF'
games = 300
measure_every = 100
seeds = 2
[vary]
formantNoise = [0.1, 0.15]
EOF
"$bin/nolva-sweep" "$work/short.toml" -o "$work/results" --dry-run > "$work/dry-run.txt" 2>&1 \
  || { cat "$work/dry-run.txt"; die "nolva-sweep --dry-run"; }
grep -q -F "$bin/nolva-sim" "$work/dry-run.txt" || { cat "$work/dry-run.txt"; die "the sweep does not run the installed nolva-sim"; }
env -u NOLVA_DATA_DIR "$bin/nolva-sweep" "$work/short.toml" -o "$work/results" -j 2 --quiet > "$work/sweep.log" 2>&1 \
  || { cat "$work/sweep.log"; die "the installed nolva-sweep failed"; }
rows=$(($(wc -l < "$work/results/final.tsv") - 1))
[ "$rows" -eq 4 ] || die "final.tsv has $rows runs, not 4"
# The merge set the runs beside the world's languages: the installed
# programs found the typology table beside themselves.
rows=$(($(wc -l < "$work/results/typology.tsv") - 1))
[ "$rows" -eq 4 ] || die "typology.tsv has $rows runs, not 4"
out=$(env -u NOLVA_DATA_DIR "$bin/nolva-sim" --log "$work/log.txt" -e 'multiple 100' -e typology 2>&1) \
  || die "the installed nolva-sim does not find the typology table: $out"
# A copy of the program with nothing beside it falls back on the package's
# data folder, /usr/share/nolva: here the throw-away root's, laid over
# /usr/share in a mount namespace of its own; where no such namespace can be
# made, the folder it looks in is checked.
mkdir -p "$work/alone/bin"
cp "$bin/nolva-sim" "$work/alone/bin/"
alone=(env -u NOLVA_DATA_DIR "$work/alone/bin/nolva-sim" --log "$work/log.txt" -e 'multiple 100' -e typology)
if unshare -rm true 2>/dev/null; then
  out=$(unshare -rm sh -c 'mount --bind "$0/usr/share" /usr/share && exec "$@"' "$root" "${alone[@]}" 2>&1) \
    || die "the installed nolva-sim does not find its data in /usr/share/nolva: $out"
elif [ ! -e /usr/share/nolva ]; then
  out=$("${alone[@]}" 2>&1) && die "nolva-sim found a typology table with none installed: $out"
  grep -q -F ", /usr/share/nolva/typology/vowel-inventories.tsv;" <<<"$out" \
    || die "nolva-sim does not fall back on /usr/share/nolva: $out"
fi
"$bin/nolva-sweep" plot "$work/results" > "$work/plot.log" 2>&1 \
  || { cat "$work/plot.log"; die "the installed nolva-sweep plot failed"; }
ls "$work/results/plots/"*.png > /dev/null 2>&1 || die "the installed plot drew no pictures"

# A film, which the installed programs write through ffmpeg (recommended,
# not required: without it the film is not tried).
if command -v ffmpeg > /dev/null; then
  "$bin/nolva-sim" --log "$work/log.txt" -e "film $work/snapshots 50" -e 'multiple 200' \
    || die "the installed nolva-sim did not write film snapshots"
  out=$("$bin/nolva-plot" film "$work/snapshots" "$work/film.mp4" 2>&1) \
    || die "the installed nolva-plot film failed: $out"
  [ -s "$work/film.mp4" ] || die "the installed nolva-plot wrote no film"
else
  echo "ffmpeg is not installed: no film made"
fi

# The Python module, where the build has one, imports from the package and
# plays with Debian's interpreter.
module=$(find "$root/usr/lib" -name '_nolva*.so' -print -quit 2>/dev/null || true)
if [ -n "$module" ]; then
  # Compiled files may be written beside the module, as when root imports
  # it: the removal below must take them too.
  out=$(cd "$work" && env -u PYTHONDONTWRITEBYTECODE PYTHONPATH=$(dirname "$(dirname "$module")") /usr/bin/python3 -c '
import nolva, sys
assert nolva.__file__.startswith(sys.argv[1]), nolva.__file__
s = nolva.Simulation(seed=1)
s.play(200)
print(s.measure())' "$root" 2>&1) || die "the installed Python module: $out"
  echo "the Python module plays from ${module#"$root"}"
fi

# --- remove: nothing of the package stays ---
dpkg --root="$root" "${asroot[@]}" --log=/dev/null -r nolva > "$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log"; die "dpkg -r"; }
left=$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)
[ -z "$left" ] || die "left behind after removal: $left"
echo "installed, ran a sweep from $root/usr/bin and removed cleanly"
