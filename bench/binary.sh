# Sourced by the bench scripts: sets bin to $POLYTAB_BIN, or builds
# build-bench/polytab (Release, the tool only) and sets bin to it. $1 names
# the script in the error message.
if [ -n "${POLYTAB_BIN:-}" ]; then
  # -m: a path that does not exist, or runs through a directory that does
  # not, still reaches the test below and its message.
  bin=$(realpath -m "$POLYTAB_BIN")
else
  cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release -DPOLYTAB_TESTS=OFF > /dev/null
  cmake --build "$repo/build-bench" -j"$(nproc)" --target polytab > /dev/null
  bin=$repo/build-bench/polytab
fi
[ -f "$bin" ] && [ -x "$bin" ] || { echo "$1: $bin is not an executable" >&2; exit 2; }
