#!/usr/bin/env bash
# scripts/build must fail when the compile fails, and succeed when it succeeds. It is run on a
# copy of the script beside a one-file project, so the real build is not touched.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"
cp "$script" "$work/scripts/build"
cat > "$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(probe CXX)
add_executable(probe probe.cpp)
CMAKE

echo 'int main() { return 0; }' > "$work/probe.cpp"
"$work/scripts/build" "$work/b" >/dev/null 2>&1 || { echo "FAIL: a good build was reported as failed"; exit 1; }

echo 'int main() { return undeclared_name; }' > "$work/probe.cpp"
if "$work/scripts/build" "$work/b" >/dev/null 2>&1; then
  echo "FAIL: a failed compile was reported as success"
  exit 1
fi
echo "ok: scripts/build fails with the compile"
