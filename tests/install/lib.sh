# Helpers shared by the install tests (sourced).

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# A folder whose text tree is far longer than a pipe holds, so that a command-line run blocks
# on its output while the test looks at it.
make_wide_tree() {
  mkdir -p "$1/files"
  (cd "$1/files" && for i in $(seq 1 3000); do : >"a-file-with-a-rather-long-name-number-$i.txt"; done)
}

# mapped_libraries SCRATCH COMMAND...: the libraries mapped into COMMAND's process while it
# runs, on standard output, one path per line. COMMAND's standard output goes to a FIFO that
# is read only after its first line came and the process's maps were read, so the process is
# known to be in its run, and not yet ended, when they are read.
mapped_libraries() {
  local scratch=$1
  shift
  local fifo="$scratch/fifo.$$"
  rm -f "$fifo"
  mkfifo "$fifo"
  "$@" >"$fifo" &
  local pid=$!
  exec {reader}<"$fifo"
  local first=""
  IFS= read -r -u "$reader" first || true
  if [ -n "$first" ] && [ -r "/proc/$pid/maps" ]; then
    awk '$6 ~ /\.so/ { print $6 }' "/proc/$pid/maps" | sort -u
  else
    echo "mapped_libraries: no output from $*" >&2
  fi
  cat <&"$reader" >"$scratch/rest.$$"
  exec {reader}<&-
  wait "$pid" || echo "mapped_libraries: $* ended with status $?" >&2
  rm -f "$fifo" "$scratch/rest.$$"
}

# The libraries of a Qt program: Qt itself, Qt WebEngine and the X and GL libraries under them.
qt_or_x_libraries() { grep -E '/lib(Qt6|X11|xcb|GL|EGL|gbm|wayland-client)' || true; }
