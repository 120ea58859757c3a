#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over every C++ source file in src that each build
# compiles, and fails on any warning. Headers in src are checked through the sources that include
# them.
# - Native: the debug build's compile_commands.json (the debug preset is configured first when it
#   has not been).
# - Windows: a build tree configured with the MinGW-w64 toolchain, only for its compile database
#   (build/tidy-windows; nothing is built there). Its commands name the cross compiler, which
#   clang-tidy cannot drive, so they are rewritten to clang with --target=x86_64-w64-mingw32, the
#   MinGW-w64 headers and the cross compiler's own C++ library headers. clang-tidy thus parses the
#   Windows sources as the Windows build compiles them (_WIN32, <windows.h>, wchar_t paths).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)

cross=/usr/bin/x86_64-w64-mingw32-g++-posix
windows_tree=build/tidy-windows

# tidy DATABASE_DIR LABEL: runs clang-tidy on the sources of src that DATABASE_DIR's
# compile_commands.json names, one process per file, as many at a time as there are processors.
# Fails when there is none or when any warning is printed. The count of warnings suppressed in
# system headers that each run prints is left out.
tidy() {
  local database=$1/compile_commands.json label=$2 files=() f
  while IFS= read -r f; do
    files+=("$f")
  done < <(grep -o '"file": "[^"]*"' "$database" | sed 's/^"file": "\(.*\)"$/\1/' |
    grep "^$root/src/.*\.cpp\$" | LC_ALL=C sort -u)
  if [ ${#files[@]} -eq 0 ]; then
    echo "check-tidy.sh: no source files of src in $database" >&2
    return 1
  fi
  if printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "$(nproc)" /usr/bin/clang-tidy -p "$1" --quiet --warnings-as-errors='*' \
      2> >(grep -v -E '^[0-9]+ warnings? generated\.$' >&2); then
    echo "check-tidy.sh: $label: ${#files[@]} files without clang-tidy warnings"
  else
    echo "check-tidy.sh: $label: clang-tidy warnings (see above)" >&2
    return 1
  fi
}

if [ ! -f build/debug/compile_commands.json ]; then
  cmake --preset debug >/dev/null
fi

# The Windows compile database. Configuring again each time keeps it in step with the sources.
cmake -S . -B "$windows_tree" -G Ninja --no-warn-unused-cli --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
# The cross compiler's C++ library headers and the MinGW-w64 headers, in its own search order;
# -nostdlibinc keeps clang from adding the build machine's /usr/include.
includes=$(echo | "$cross" -x c++ -E -v - 2>&1 |
  sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/p' |
  grep -E '^ /.*(/c\+\+(/.*)?|/x86_64-w64-mingw32/include)$' | sed 's/^ /-isystem /' | tr '\n' ' ')
if [ -z "$includes" ]; then
  echo "check-tidy.sh: $cross names no C++ or MinGW-w64 include directory" >&2
  exit 1
fi
mkdir -p "$windows_tree/clang"
sed "s|\"command\": \"$cross |\"command\": \"/usr/bin/clang++ --target=x86_64-w64-mingw32 -nostdlibinc $includes|" \
  "$windows_tree/compile_commands.json" >"$windows_tree/clang/compile_commands.json"
if grep -q "$cross" "$windows_tree/clang/compile_commands.json"; then
  echo "check-tidy.sh: $windows_tree: a command still names $cross" >&2
  exit 1
fi

status=0
tidy build/debug native || status=1
tidy "$windows_tree/clang" Windows || status=1
exit $status
