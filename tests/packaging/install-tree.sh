#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then the installed tree as a
# desktop and a user see it: the standard layout, a desktop entry and
# metainfo their validators pass, a file type that recognises a saved
# population by its name and by its first bytes, icons of the sizes their
# folders say, and manual pages that render cleanly and hold every option
# and command --help lists.
# Usage: install-tree.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in desktop-file-validate appstreamcli update-mime-database gio man identify; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (see tools/packages.txt)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/nolva-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 \
  || { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

# --- layout ---
programs=()
for p in nolva nolva-sim nolva-sweep nolva-plot; do
  [ -x "$build/bin/$p" ] && programs+=("$p")
done
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is not installed"
  [ -f "$prefix/share/man/man1/$p.1.gz" ] || fail "share/man/man1/$p.1.gz is not installed"
done
for f in share/nolva/examples/noise.toml share/nolva/typology/vowel-inventories.tsv \
         share/doc/nolva/README.md share/doc/nolva/copyright share/doc/nolva/LICENSE; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# The handbook, where this build made one (it needs Sphinx), with its pictures.
if [ -f "$build/docs/html/index.html" ]; then
  for f in index.html model.html reference/tables.html _images/nolva-window.png; do
    [ -f "$prefix/share/doc/nolva/html/$f" ] || fail "share/doc/nolva/html/$f is not installed"
  done
fi

# --- desktop entry, metainfo ---
shopt -s nullglob
desktops=("$prefix"/share/applications/*.desktop)
metainfos=("$prefix"/share/metainfo/*.metainfo.xml)
mimes=("$prefix"/share/mime/packages/*.xml)
[ ${#desktops[@]} -eq 1 ] || fail "expected one desktop entry, found ${#desktops[@]}"
[ ${#metainfos[@]} -eq 1 ] || fail "expected one metainfo file, found ${#metainfos[@]}"
[ ${#mimes[@]} -eq 1 ] || fail "expected one MIME package, found ${#mimes[@]}"
if [ ${#desktops[@]} -eq 1 ] && [ ${#metainfos[@]} -eq 1 ] && [ ${#mimes[@]} -eq 1 ]; then
  desktop=${desktops[0]}
  id=$(basename "$desktop" .desktop)
  out=$(desktop-file-validate "$desktop" 2>&1) || true
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  # Offline: the screenshot and the homepage are not fetched.
  out=$(appstreamcli validate --no-net --strict "${metainfos[0]}" 2>&1) \
    || fail "appstreamcli validate: $out"
  grep -q "<id>$id</id>" "${metainfos[0]}" || fail "the metainfo's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "${metainfos[0]}" \
    || fail "the metainfo does not launch $id.desktop"
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$prefix/bin/$exec_program" ] || fail "the desktop entry runs '$exec_program', which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon '$icon'"
  # Every file type the entry opens is defined, with an icon of its own name.
  IFS=';' read -r -a mime_types <<<"$(sed -n 's/^MimeType=//p' "$desktop")"
  [ ${#mime_types[@]} -ge 1 ] || fail "the desktop entry opens no file type"
  for type in "${mime_types[@]}"; do
    grep -q "<mime-type type=\"$type\">" "${mimes[0]}" || fail "the desktop entry's $type is not defined"
    [ -f "$prefix/share/icons/hicolor/scalable/mimetypes/${type/\//-}.svg" ] || fail "no icon for $type"
  done

  # Icons: every PNG is as large as its folder says.
  pngs=0
  for png in "$prefix"/share/icons/hicolor/*x*/*/*.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    got=$(identify -format '%wx%h' "$png")
    [ "$got" = "$size" ] || fail "$png is $got, not $size"
    pngs=$((pngs + 1))
  done
  [ "$pngs" -ge 8 ] || fail "only $pngs PNG icons installed"

  # The file types: a saved population and a checkpoint are recognised by
  # their names, and without a name by their first bytes; other files are
  # not, among them arrays of doubles that begin with -2.0, the population's
  # marker, as numpy's tofile writes them (rates, zeros, a ramp, noise).
  # A population without agents has nothing but its marker and rates to show
  # and is known by its name.
  mkdir -p "$work/xdg/mime/packages"
  cp "${mimes[0]}" "$work/xdg/mime/packages/"
  update-mime-database "$work/xdg/mime" > /dev/null 2>&1
  content_type() {
    XDG_DATA_DIRS=$work/xdg XDG_DATA_HOME=$work/none gio info -a standard::content-type "$1" 2>/dev/null \
      | sed -n 's/.*standard::content-type: //p'
  }
  population=application/x-nolva-population
  checkpoint=application/x-nolva-checkpoint
  "$prefix/bin/nolva-sim" --log "$work/log.txt" -e 'multiple 10' -e "save $work/population.nolva"
  cp "$work/population.nolva" "$work/no-name"
  { head -c 100 "$work/population.nolva"; printf '\0\0'; } > "$work/no-agents"
  { head -c 100 "$work/population.nolva"; printf '\1\0xx'; } > "$work/marker-only"
  printf 'games = 10\n' > "$work/text"
  /usr/bin/python3 - "$work" <<'PYTHON'
import random, struct, sys
noise = random.Random(1)
arrays = {
    "doubles-rates": [-2.0] + [0.5] * 40,
    "doubles-zeros": [-2.0] + [0.0] * 40,
    "doubles-ramp": [-2.0 + k / 16 for k in range(64)],
    "doubles-noise": [-2.0] + [noise.random() for _ in range(200)],
}
for name, values in arrays.items():
    # What numpy's tofile writes here: the doubles' bytes, little-endian, no header.
    with open(sys.argv[1] + "/" + name, "wb") as out:
        out.write(struct.pack("<%dd" % len(values), *values))
PYTHON
  cases=("population.nolva $population" "no-name $population" "no-agents.nolva $population"
         "no-agents other" "marker-only other" "text other" "doubles-rates other"
         "doubles-zeros other" "doubles-ramp other" "doubles-noise other")
  cp "$work/no-agents" "$work/no-agents.nolva"
  if "$prefix/bin/nolva-sim" --help | grep -q '^  checkpoint '; then
    "$prefix/bin/nolva-sim" --log "$work/log.txt" -e 'multiple 10' -e "checkpoint $work/run.nolvack"
    cp "$work/run.nolvack" "$work/checkpoint-no-name"
    cases+=("run.nolvack $checkpoint" "checkpoint-no-name $checkpoint")
  fi
  for c in "${cases[@]}"; do
    read -r f want <<<"$c"
    got=$(content_type "$work/$f")
    if [ "$want" = other ]; then
      [ "$got" != "$population" ] && [ "$got" != "$checkpoint" ] || fail "$f is taken for $got"
    else
      [ "$got" = "$want" ] || fail "$f is seen as '$got', not $want"
    fi
  done
fi

# The Python module, where the build has one, imports from the prefix.
module=$(find "$prefix/lib" -name '_nolva*.so' -print -quit 2>/dev/null || true)
if [ -n "$module" ]; then
  out=$(cd "$work" && PYTHONPATH=$(dirname "$(dirname "$module")") /usr/bin/python3 -c '
import nolva, sys
assert nolva.__file__.startswith(sys.argv[1]), nolva.__file__' "$prefix" 2>&1) \
    || fail "the installed Python module does not import: $out"
  echo "the Python module imports from ${module#"$prefix"}"
fi

# --- manual pages ---
for p in "${programs[@]}"; do
  page=$prefix/share/man/man1/$p.1.gz
  [ -f "$page" ] || continue
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
  [ -z "$warnings" ] || fail "man $p: $warnings"
  text=$(MANWIDTH=200 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -b)
  grep -q "^NAME" <<<"$text" || fail "man $p has no NAME section"
  help=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/$p" --help)
  # Every long option --help names, and every command of its Commands list.
  for option in $(grep -o -E -- '--[a-z][a-z-]+' <<<"$help" | sort -u); do
    grep -q -F -- "$option" <<<"$text" || fail "man $p lacks $option"
  done
  for command in $(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' <<<"$help" | sort -u); do
    grep -q -E "^ +$command( |$)" <<<"$text" || fail "man $p lacks the command $command"
  done
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "installed tree in order: ${programs[*]}"
