#!/usr/bin/env bash
# Checks the resources of a built Kestrove.exe: the version information is present and names the
# expected version (the fixed FILEVERSION and PRODUCTVERSION numbers and the FileVersion and
# ProductVersion strings), ProductName is Kestrove, and the application manifest asks for
# asInvoker and declares Windows 10/11.
#
# Source it and call   check_version_resource EXE VERSION   (VERSION as -V prints it, e.g. 0.3.0),
# or run it as         scripts/check-version-resource.sh EXE VERSION
# The function prints one line on success and the reasons on standard error otherwise; it
# returns 0 when every check passed, 1 otherwise.
#
# Commands: /usr/bin/x86_64-w64-mingw32-objdump (binutils-mingw-w64-x86-64), /usr/bin/tr and
# /usr/bin/head (coreutils), /bin/sed (sed), /bin/grep (grep), and bash's own printf.

# _rsrc_bytes EXE: the bytes of the .rsrc section as lower-case hex pairs, each followed by a
# blank, on one line. objdump -s writes lines of an address, a blank and 35 columns of up to 16
# bytes in four groups (blank-padded on the last line), then the same bytes as text.
_rsrc_bytes() {
  /usr/bin/x86_64-w64-mingw32-objdump -s -j .rsrc "$1" 2>/dev/null |
    /bin/sed -n 's/^ [0-9a-f]\{4,\} \(.\{35\}\).*$/\1/p' |
    /usr/bin/tr -d ' \n' | /bin/sed 's/../& /g'
}

# _hex_chars TEXT FORMAT: each character of TEXT (ASCII) printed with FORMAT, which takes its code.
_hex_chars() {
  local text=$1 i out=""
  for ((i = 0; i < ${#text}; i++)); do
    out+=$(printf "$2" "'${text:i:1}")
  done
  printf '%s' "$out"
}

# _hex_utf16 TEXT: TEXT (ASCII) as UTF-16LE hex pairs in the form _rsrc_bytes gives.
_hex_utf16() { _hex_chars "$1" '%02x 00 '; }

# _hex_ascii TEXT: TEXT (ASCII) as hex pairs.
_hex_ascii() { _hex_chars "$1" '%02x '; }

# _string_value BYTES KEY: the ASCII value of the version string KEY, or nothing. In the resource
# a key is UTF-16LE ending in a NUL, padded with NULs to four bytes, followed by the value.
_string_value() {
  local key_hex value_hex
  key_hex=$(_hex_utf16 "$2")
  value_hex=$(/bin/grep -o "${key_hex}00 00 \(00 00 \)*\([0-9a-f][1-9a-f] 00 \|[1-9a-f]0 00 \)*00 00 " <<<"$1" |
    /usr/bin/head -n 1 | /bin/sed "s/^${key_hex}00 00 \(00 00 \)*//; s/00 00 \$//")
  [ -n "$value_hex" ] || return 0
  printf '%b' "$(/bin/sed 's/\(..\) 00 /\\x\1/g' <<<"$value_hex")"
}

# _fixed_version BYTES WORD: the fixed version (FILEVERSION for WORD 0, PRODUCTVERSION for 1) as
# a.b.c.d, read after the VS_FIXEDFILEINFO signature 0xFEEF04BD.
_fixed_version() {
  local fixed
  fixed=$(/bin/grep -o 'bd 04 ef fe \([0-9a-f][0-9a-f] \)\{20\}' <<<"$1" | /usr/bin/head -n 1)
  [ -n "$fixed" ] || return 0
  # Signature, structure version, then two DWORDs (high and low half) per version, little-endian;
  # each DWORD holds two 16-bit parts, the higher one first in the dotted form.
  local -a b
  read -r -a b <<<"$fixed"
  local start=$((8 + 8 * $2))
  printf '%d.%d.%d.%d' "0x${b[start + 3]}${b[start + 2]}" "0x${b[start + 1]}${b[start]}" \
    "0x${b[start + 7]}${b[start + 6]}" "0x${b[start + 5]}${b[start + 4]}"
}

check_version_resource() {
  local exe=$1 version=$2 bytes problems=() value
  if [ ! -f "$exe" ]; then
    echo "check_version_resource: no file $exe" >&2
    return 1
  fi
  bytes=$(_rsrc_bytes "$exe")
  if [ -z "$bytes" ]; then
    echo "check_version_resource: $exe has no resources (.rsrc section)" >&2
    return 1
  fi
  for key in FileVersion ProductVersion; do
    value=$(_string_value "$bytes" "$key")
    [ "$value" == "$version" ] || problems+=("$key is \"$value\", expected \"$version\"")
  done
  value=$(_string_value "$bytes" ProductName)
  [ "$value" == "Kestrove" ] || problems+=("ProductName is \"$value\", expected \"Kestrove\"")
  # The fixed numbers carry major.minor.release and a fourth part 0.
  local numeric=${version%% *}.0
  for word in 0 1; do
    value=$(_fixed_version "$bytes" "$word")
    [ "$value" == "$numeric" ] ||
      problems+=("fixed $([ "$word" == 0 ] && echo FILEVERSION || echo PRODUCTVERSION) is \"$value\", expected \"$numeric\"")
  done
  for text in 'level="asInvoker"' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
    /bin/grep -q "$(_hex_ascii "$text")" <<<"$bytes" || problems+=("the manifest lacks $text")
  done
  if [ ${#problems[@]} -ne 0 ]; then
    printf "check_version_resource: $exe: %s\n" "${problems[@]}" >&2
    return 1
  fi
  echo "$exe: version resource $version, manifest asInvoker for Windows 10/11"
}

# Run as a script: check the one executable given.
if [ "${BASH_SOURCE[0]}" == "$0" ]; then
  if [ $# -ne 2 ]; then
    echo "usage: $0 EXE VERSION" >&2
    exit 2
  fi
  check_version_resource "$1" "$2"
fi
