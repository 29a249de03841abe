#!/usr/bin/env bash
# The two Debian packages as built by scripts/package: lintian, computed dependencies, the desktop
# entries, the metainfo, the man pages, the completions; the installed programs unpacked into a
# scratch root (--version, a fixture run, no Qt mapped by the command line, the window's data
# folder); and an install and removal with dpkg in a scratch root of its own that leaves
# nothing behind. Usage: tests/install/package_test.sh PACKAGE_DIR [REFERENCE_RAMIVUE]
# (REFERENCE_RAMIVUE: a ramivue of a build tree, whose text tree the installed one must match.)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
dir=$1
reference=${2:-}
scratch=$(mktemp -d)
chmod 755 "$scratch"  # the unprivileged runs below reach the unpacked programs through it
cleanup() {
  [ -n "${window_pid:-}" ] && kill "$window_pid" 2>/dev/null && wait "$window_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
root="$scratch/root"
mkdir -p "$root"

for name in ramivue kestrin; do
  debs=("$dir/${name}"_*.deb)
  deb=${debs[0]}
  if [ ! -f "$deb" ]; then
    fail "$name: no package in $dir"
    continue
  fi
  if lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1 &&
    ! grep -qE '^[EW]: ' "$scratch/lintian"; then
    pass "$name: lintian, no error and no warning"
  else
    fail "$name: lintian: $(grep -v 'root privileges' "$scratch/lintian")"
  fi
  # Computed dependencies carry the versions dpkg-shlibdeps finds in the symbols used.
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -q 'libc6 (>= ' <<<"$depends" && grep -q 'libqt6widgets6' <<<"$depends" \
    && pass "$name: computed dependencies" || fail "$name: Depends: $depends"
  # Every label is Chinese: a CJK font comes with the package.
  grep -qF 'fonts-noto-cjk | fonts-wqy-microhei' <<<"$depends" \
    && pass "$name: depends on a CJK font" || fail "$name: no CJK font in Depends: $depends"
  dpkg-deb -x "$deb" "$root"
  # A machine-readable copyright file that licenses the programs (MIT, "Expat" in Debian's
  # words) and names no reserved rights.
  copyright="$root/usr/share/doc/$name/copyright"
  if grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$copyright" && grep -q '^License: Expat$' "$copyright" &&
    ! grep -qi 'rights are reserved' "$copyright"; then
    pass "$name: copyright file under the MIT licence"
  else
    fail "$name: copyright: $(cat "$copyright")"
  fi
done
version=$(dpkg-deb -f "$dir"/ramivue_*.deb Version)

# Desktop entries and metainfo as the freedesktop and AppStream tools read them.
for name in ramivue kestrin; do
  entry="$root/usr/share/applications/$name.desktop"
  out=$(desktop-file-validate "$entry" 2>&1)
  if [ $? -eq 0 ] && [ -z "$out" ] && grep -q '^Name\[zh_CN\]=' "$entry" &&
    grep -q '^Comment\[zh_CN\]=' "$entry" && grep -q "^Exec=$name\$" "$entry" &&
    grep -q "^Name=${name^}\$" "$entry" &&
    [ -x "$root/usr/bin/$name" ] && [ -f "$root/usr/share/icons/hicolor/48x48/apps/$name.png" ]; then
    pass "$name: desktop entry"
  else
    fail "$name: desktop entry: $out"
  fi
done
for meta in "$root"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$meta" >"$scratch/appstream" 2>&1 &&
    grep -q '<project_license>MIT</project_license>' "$meta" \
    && pass "$(basename "$meta"): appstreamcli validate, MIT" \
    || fail "$(basename "$meta"): $(cat "$scratch/appstream")"
done

# Man pages, as man formats them into a pipe, without a warning; every option the program knows
# is in its page and in each of its completions.
for name in ramivue kestrin; do
  page="$root/usr/share/man/man1/$name.1.gz"
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>"$scratch/man.err" | cat >"$scratch/man.txt"
  if [ -s "$scratch/man.err" ] || ! grep -q '^EXIT STATUS' "$scratch/man.txt"; then
    fail "$name: man -l: $(cat "$scratch/man.err")"
  else
    pass "$name: man -l"
  fi
  options=$("$root/usr/bin/$name" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
  [ -n "$options" ] || fail "$name: no options in --help"
  for file in "$scratch/man.txt" "$root/usr/share/bash-completion/completions/$name" \
    "$root/usr/share/zsh/vendor-completions/_$name" \
    "$root/usr/share/fish/vendor_completions.d/$name.fish"; do
    missing=""
    for option in $options; do
      case $file in
        *.fish) grep -qE -- "-l ${option#--}( |\$)" "$file" || missing+=" $option" ;;
        *) grep -qF -- "$option" "$file" || missing+=" $option" ;;
      esac
    done
    [ -z "$missing" ] && pass "$name: every option in $(basename "$file")" \
      || fail "$name: $(basename "$file") lacks$missing"
  done
  grep -qE '^ +(0|1|2|128\+N) ' "$scratch/man.txt" || fail "$name: man page without exit statuses"
done

# The completions load in their shells; bash's completes options and, after --print, folders.
(
  . "$root/usr/share/bash-completion/completions/ramivue"
  COMP_WORDS=(ramivue --pri) COMP_CWORD=1
  _ramivue
  [ "${COMPREPLY[*]}" = "--print" ] || exit 1
  mkdir -p "$scratch/complete/folder" && : >"$scratch/complete/file"
  COMP_WORDS=(ramivue --print "$scratch/complete/") COMP_CWORD=2
  _ramivue
  [ "${COMPREPLY[*]}" = "$scratch/complete/folder" ] || exit 1
  # "--print=DIR": bash splits the word at the "=".
  COMP_WORDS=(ramivue --print = "$scratch/complete/") COMP_CWORD=3
  _ramivue
  [ "${COMPREPLY[*]}" = "$scratch/complete/folder" ] || exit 1
  cd "$scratch/complete" && COMP_WORDS=(ramivue --print =) COMP_CWORD=2
  _ramivue
  [ "${COMPREPLY[*]}" = "folder" ]
) && pass "bash completion" || fail "bash completion"
# fish offers the folders after "--print=" once, not "--print=--print=folder/".
offered=$(cd "$scratch/complete" &&
  fish -c "source $root/usr/share/fish/vendor_completions.d/ramivue.fish; complete -C 'ramivue --print='")
[ "$(cut -f1 <<<"$offered")" = "--print=folder/" ] && pass "fish completion after --print=" \
  || fail "fish completion after --print=: $offered"
for shell in zsh fish; do
  for file in "$root"/usr/share/zsh/vendor-completions/_* "$root"/usr/share/fish/vendor_completions.d/*; do
    case $file in *"/$shell/"*) ;; *) continue ;; esac
    "$shell" -n "$file" && pass "$shell reads $(basename "$file")" || fail "$shell: $file"
  done
done

# The installed programs.
for name in ramivue kestrin; do
  out=$("$root/usr/bin/$name" --version)
  [ "$out" = "$name $version" ] && pass "installed $name --version" \
    || fail "installed $name --version: '$out'"
done
fixture="$scratch/fixture"
mkdir -p "$fixture/sub"
echo hi >"$fixture/a.txt"
: >"$fixture/sub/b.txt"
"$root/usr/bin/ramivue" --print "$fixture" >"$scratch/tree.txt" --xml "$scratch/tree.xml"
# The glyph prefixes depend on the root's length; the names and their order do not.
tail -n +2 "$scratch/tree.txt" | sed -E 's/^[ |]*(├─*)?//' >"$scratch/ends"
printf '%s\r\n' a.txt sub b.txt >"$scratch/want"
if [ "$(head -1 "$scratch/tree.txt")" = "$fixture"$'\r' ] && cmp -s "$scratch/ends" "$scratch/want" &&
  grep -q '<' "$scratch/tree.xml" &&
  { [ -z "$reference" ] || "$reference" --print "$fixture" | cmp -s - "$scratch/tree.txt"; }; then
  pass "installed ramivue --print"
else
  fail "installed ramivue --print: $(cat -A "$scratch/tree.txt")"
fi
"$root/usr/bin/kestrin" --extract "$fixture" --output "$scratch/list.txt" --subfolders --extension
printf '%s\r\n' a.txt b.txt '' '' '' $'\t\t提取的文件名总数为：2' >"$scratch/want"
cmp -s "$scratch/list.txt" "$scratch/want" && pass "installed kestrin --extract" \
  || fail "installed kestrin --extract: $(cat -A "$scratch/list.txt")"
make_wide_tree "$scratch/wide"
libs=$(mapped_libraries "$scratch" "$root/usr/bin/ramivue" --print "$scratch/wide")
[ -n "$libs" ] && [ -z "$(qt_or_x_libraries <<<"$libs")" ] \
  && pass "installed ramivue --print maps no Qt" || fail "installed ramivue maps $(qt_or_x_libraries <<<"$libs")"
libs=$(mapped_libraries "$scratch" "$root/usr/bin/kestrin" --extract "$scratch/wide/files" \
  --output /dev/stdout --full-path)
[ -n "$libs" ] && [ -z "$(qt_or_x_libraries <<<"$libs")" ] \
  && pass "installed kestrin --extract maps no Qt" || fail "installed kestrin maps $(qt_or_x_libraries <<<"$libs")"

# The installed window keeps its files in the data folder: for a user who may not write to the
# window program's folder, ~/.local/share/Ramivue; never the folder of bin/ramivue.
if [ "$(id -u)" -eq 0 ] && command -v Xvfb >/dev/null; then
  exec {display_fd}>"$scratch/display"
  Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  exec {display_fd}>&-
  for _ in $(seq 1 600); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  home="$scratch/home"
  mkdir -p "$home" && chown nobody:nogroup "$home"
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i DISPLAY=":$(head -1 "$scratch/display")" HOME="$home" PATH=/usr/bin:/bin \
    QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
    "$root/usr/bin/ramivue" >"$scratch/window.out" 2>"$scratch/window.err" &
  window_pid=$!
  # No deadline beyond the test's own: a slow machine only makes this longer.
  while kill -0 "$window_pid" 2>/dev/null && [ ! -f "$home/.local/share/Ramivue/tree.xsl" ]; do
    sleep 0.2
  done
  if [ -f "$home/.local/share/Ramivue/tree.xsl" ] && kill -0 "$window_pid" 2>/dev/null &&
    [ -z "$(find "$root/usr/bin" "$root/usr/libexec" -name 'tree.*')" ]; then
    pass "installed window: data folder ~/.local/share/Ramivue"
  else
    fail "installed window: no tree.xsl in ~/.local/share/Ramivue: $(cat "$scratch/window.err")"
  fi
  kill "$window_pid" 2>/dev/null
  wait "$window_pid" 2>/dev/null
  window_pid=""
else
  echo "skipped: the installed window's data folder (needs root, to run it as nobody, and Xvfb)"
fi

# dpkg installs both packages into a root of its own, and removing them leaves nothing there.
dpkg_root="$scratch/dpkg-root"
mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates"
: >"$dpkg_root/var/lib/dpkg/status"
if dpkg --root="$dpkg_root" --force-depends -i "$dir"/ramivue_*.deb "$dir"/kestrin_*.deb \
  >"$scratch/dpkg.log" 2>&1 && [ -x "$dpkg_root/usr/bin/ramivue" ] &&
  dpkg --root="$dpkg_root" -r ramivue kestrin >>"$scratch/dpkg.log" 2>&1; then
  left=$(find "$dpkg_root" -mindepth 1 -path "$dpkg_root/var" -prune -o -print)
  left+=$(find "$dpkg_root/var" -mindepth 1 -path "$dpkg_root/var/lib" -prune -o -print)
  left+=$(find "$dpkg_root/var/lib" -mindepth 1 -path "$dpkg_root/var/lib/dpkg" -prune -o -print)
  state=$(dpkg-query --admindir="$dpkg_root/var/lib/dpkg" -W -f='${db:Status-Status} ' \
    ramivue kestrin 2>/dev/null)
  [ -z "$left" ] && [ -z "${state// /}" -o "$state" = "not-installed not-installed " ] \
    && pass "dpkg -r leaves nothing" || fail "after dpkg -r: '$left' state '$state'"
else
  fail "dpkg in a scratch root: $(cat "$scratch/dpkg.log")"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
