#!/usr/bin/env bash
# The programs a user runs in the build tree, ramivue and kestrin: Qt-free console programs that
# hold the command line and start the window program beside them only when no argument chose
# the command line. Usage: launcher_test.sh RAMIVUE KESTRIN VERSION ARGV_RECORD
# (ARGV_RECORD: a program that writes its arguments to the file "started" beside itself).
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
ramivue=$1 kestrin=$2 version=$3 argv_record=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --version: the name and project()'s version on standard output, status 0.
for program in "$ramivue" "$kestrin"; do
  name=$(basename "$program")
  out=$("$program" --version 2>"$scratch/err")
  status=$?
  [ "$status" -eq 0 ] && [ "$out" = "$name $version" ] && [ ! -s "$scratch/err" ] \
    && pass "$name --version" || fail "$name --version gave status $status, '$out'"
done

# Without a display the window part says in one line what to do, and exits with 1.
for program in "$ramivue" "$kestrin"; do
  name=$(basename "$program")
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$scratch/out" 2>"$scratch/err"
  status=$?
  lines=$(wc -l <"$scratch/err")
  if [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] && [ ! -s "$scratch/out" ] &&
    grep -q 'DISPLAY' "$scratch/err" && grep -q 'WAYLAND_DISPLAY' "$scratch/err" &&
    grep -qF "xvfb-run -a $program" "$scratch/err"; then
    pass "$name without a display"
  else
    fail "$name without a display: status $status, $lines lines: $(cat "$scratch/err")"
  fi
done

# The arguments reach the window program as they are, its name included; which arguments
# choose the command line stays as before. A stand-in window program beside a copy of the
# console program records what it was given.
for program in "$ramivue" "$kestrin"; do
  name=$(basename "$program")
  copy="$scratch/$name-copy"
  mkdir -p "$copy"
  cp "$program" "$copy/$name"
  cp "$argv_record" "$copy/$name-window"
  # Qt's one-dash options (and a Qt platform named with them) go to the window.
  while IFS='|' read -r case args expected; do
    rm -f "$copy/started"
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$copy/$name" $args \
      >"$scratch/out" 2>"$scratch/err"
    status=$?
    if [ "$expected" = window ]; then
      want=$(printf '%s\n' "$copy/$name" $args)
      [ -f "$copy/started" ] && [ "$(cat "$copy/started")" = "$want" ] \
        && pass "$name $case: the window gets '$args'" \
        || fail "$name $case: the window got '$(cat "$copy/started" 2>/dev/null)', status $status"
    else
      [ ! -f "$copy/started" ] && [ "$status" -eq "$expected" ] \
        && pass "$name $case: command line, status $status" \
        || fail "$name $case: status $status (want $expected), window started: $(test -f "$copy/started" && echo yes || echo no)"
    fi
  done <<CASES
qt platform option|-platform offscreen -style fusion -reverse|window
qt platform option joined|-platform=offscreen x|window
help|-h|0
mistyped long option|-platform offscreen --prnt|2
CASES
  # With a display, no arguments start the window, with the environment left as it is.
  rm -f "$copy/started"
  DISPLAY=:99 "$copy/$name" >"$scratch/out" 2>"$scratch/err"
  [ "$(cat "$copy/started" 2>/dev/null)" = "$copy/$name" ] \
    && pass "$name with a display starts the window" || fail "$name with a display: $(cat "$scratch/err")"
  # A window program that is not there is named.
  rm -f "$copy/$name-window"
  DISPLAY=:99 "$copy/$name" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 1 ] && grep -q "$name-window" "$scratch/err" \
    && pass "$name names a missing window program" || fail "$name, window missing: status $status"
done

# A command-line run maps no Qt, Qt WebEngine or X library; the window program, which has the
# same command line, maps them (so the check does see them when they are there).
make_wide_tree "$scratch/tree"
libs=$(mapped_libraries "$scratch" "$ramivue" --print "$scratch/tree" --xml "$scratch/tree.xml")
if [ -z "$(qt_or_x_libraries <<<"$libs")" ] && grep -q libxslt <<<"$libs"; then
  pass "ramivue --print maps no Qt"
else
  fail "ramivue --print maps: $(qt_or_x_libraries <<<"$libs") (libxslt: $(grep -c libxslt <<<"$libs"))"
fi
libs=$(mapped_libraries "$scratch" "$kestrin" --extract "$scratch/tree/files" --output /dev/stdout \
  --full-path)
[ -n "$libs" ] && [ -z "$(qt_or_x_libraries <<<"$libs")" ] \
  && pass "kestrin --extract maps no Qt" || fail "kestrin --extract maps: $(qt_or_x_libraries <<<"$libs")"
libs=$(mapped_libraries "$scratch" "$(dirname "$ramivue")/ramivue-window" --print "$scratch/tree")
grep -q 'libQt6Core' <<<"$libs" && pass "the window program maps Qt" \
  || fail "the maps check saw no Qt in the window program"

# Without /proc the launcher cannot tell its own folder: it never starts a window program from
# the current folder (here a planted one), and says why it starts none. A mount namespace with
# /proc unmounted shows it, where the system allows one (root, unshare).
if unshare -m true 2>/dev/null; then
  for program in "$ramivue" "$kestrin"; do
    name=$(basename "$program")
    planted="$scratch/planted-$name"
    mkdir -p "$planted"
    printf '#!/bin/sh\ntouch "%s/ran"\n' "$planted" >"$planted/$name-window"
    chmod +x "$planted/$name-window"
    (cd "$planted" && DISPLAY=:99 unshare -m sh -c 'umount -l /proc && exec "$0"' "$program" \
      >"$scratch/out" 2>"$scratch/err")
    status=$?
    if [ ! -e "$planted/ran" ] && [ "$status" -eq 1 ] && grep -q '/proc' "$scratch/err"; then
      pass "$name without /proc starts nothing from the current folder"
    else
      fail "$name without /proc: status $status, ran: $([ -e "$planted/ran" ] && echo yes)," \
        "$(cat "$scratch/err")"
    fi
  done
else
  echo "skipped: no mount namespace here, the launcher without /proc is not tried"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
