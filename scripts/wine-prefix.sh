#!/usr/bin/env bash
# Starts, checks and stops the wineserver of one private Wine prefix: used by the ctest fixtures of
# the Windows build, by the build step that creates the tests' prefix, and by check-packages.sh.
#
#   scripts/wine-prefix.sh create PREFIX  creates (or updates) PREFIX, then stops as below
#   scripts/wine-prefix.sh start PREFIX   stops a server still running for PREFIX, then starts a
#                                         persistent one and boots the prefix (creating it when
#                                         missing), so that Wine's services keep running
#   scripts/wine-prefix.sh alive PREFIX   succeeds when a persistent server runs for PREFIX
#   scripts/wine-prefix.sh stop PREFIX    stops PREFIX's server, and with it every Wine process of
#                                         the prefix, waits until it has ended, and removes the
#                                         server's directory under the temporary directory
#   scripts/wine-prefix.sh gone PREFIX    succeeds when no server runs for PREFIX and no server
#                                         directory of it is left
#
# Wine processes are only ever reached through the prefix's own server, never by name. Every Wine
# command gets /dev/null as input and output: Wine's services outlive the command and would keep
# the caller's pipes open, and a ctest or ninja reading them would wait for them.
#
# Wine keeps each server's socket and lock in a directory server-DEV-INODE (the prefix directory's
# device and inode in hex). Debian's Wine puts it into a private directory $TMPDIR/wine-XXXXXX
# (or /tmp/wine-XXXXXX) whose name it records in PREFIX/wineserver; other builds use
# /tmp/.wine-UID. The server leaves that directory behind when it ends. Every Wine command on one
# prefix must see the same TMPDIR, or it would not find the running server and start another one.
set -euo pipefail

if [ $# -ne 2 ] || ! [[ $1 =~ ^(create|start|alive|stop|gone)$ ]]; then
  echo "usage: $0 create|start|alive|stop|gone PREFIX" >&2
  exit 2
fi
action=$1
if [ ! -d "$2" ]; then
  case $action in
    create | start) mkdir -p "$2" ;;
    alive) exit 1 ;;
    *) exit 0 ;; # no prefix: nothing runs for it, nothing is left of it
  esac
fi
prefix=$(cd "$2" && pwd -P)
export WINEPREFIX=$prefix WINEDEBUG=-all
server_program=/usr/lib/wine/wineserver
wine=/usr/lib/wine/wine64
server_name=$(printf 'server-%x-%x' $(stat -c '%d %i' "$prefix"))

# quiet COMMAND...: runs a Wine command with no input and all output discarded.
quiet() {
  "$@" </dev/null >/dev/null 2>&1
}

# The process id and lock file of the server running for the prefix, as "PID PATH" lines: the
# server holds a lock on server-DEV-INODE/lock for as long as it runs.
server_locks() {
  /usr/bin/lslocks --noheadings --raw --output PID,PATH | grep -E " .*/$server_name/lock\$" || true
}

# The server directories of the prefix that may exist: the one a running server locks, the one
# named in the prefix, and the one of the shared layout.
server_dirs() {
  local pid path
  {
    while read -r pid path; do
      [ -n "$path" ] && dirname "$path"
    done < <(server_locks)
    if [ -f "$prefix/wineserver" ]; then
      echo "${TMPDIR:-/tmp}/$(cat "$prefix/wineserver")/$server_name"
    fi
    echo "/tmp/.wine-$(id -u)/$server_name"
  } | sort -u
}

alive() {
  local pid path args persistence found=1
  while read -r pid path; do
    [ -n "$pid" ] || continue
    [ "$(readlink "/proc/$pid/exe" || true)" == /usr/lib/wine/wineserver64 ] || continue
    # The last persistence option counts: "-p" alone keeps the server until it is stopped; the
    # server a Wine program starts by itself has "-p0" and ends with its last program.
    mapfile -d '' -t args <"/proc/$pid/cmdline" || continue
    persistence=""
    for a in "${args[@]}"; do
      [[ $a =~ ^-p[0-9]*$ ]] && persistence=$a
    done
    if [ "$persistence" == "-p" ]; then
      echo "persistent Wine server $pid for $prefix, lock $path"
      found=0
    else
      echo "Wine server $pid for $prefix is not persistent (${persistence:-default})"
    fi
  done < <(server_locks)
  return $found
}

stop() {
  local dirs=() dir parent
  # Only a running server is stopped: without one, "wineserver -k" and "-w" would make a new
  # server directory (and name it in the prefix) before finding that nothing runs.
  if [ -n "$(server_locks)" ]; then
    mapfile -t dirs < <(server_dirs)
    quiet "$server_program" -k || true
    quiet "$server_program" -w || true
  fi
  mapfile -t -O ${#dirs[@]} dirs < <(server_dirs)
  for dir in "${dirs[@]}"; do
    [ -d "$dir" ] || continue
    rm -rf "$dir"
    # The directory above is this prefix's own (Debian) or shared by every prefix of the user:
    # removed only when nothing else is in it.
    parent=$(dirname "$dir")
    rmdir "$parent" 2>/dev/null || true
    # Debian's Wine names its directory in the prefix; with the directory gone, so is the name.
    if [ ! -e "$parent" ] && [ -f "$prefix/wineserver" ] &&
      [ "$parent" == "${TMPDIR:-/tmp}/$(cat "$prefix/wineserver")" ]; then
      rm -f "$prefix/wineserver"
    fi
  done
}

start() {
  # A server still running for the prefix (from a test discovery, or left by an aborted run) would
  # make the new one give up at once: stop it first.
  stop
  quiet "$server_program" -p
  quiet "$wine" wineboot
  alive >/dev/null
}

case $action in
  create)
    start
    stop
    ;;
  start) start ;;
  alive) alive ;;
  stop) stop ;;
  gone)
    status=0
    if alive >/dev/null || [ -n "$(server_locks)" ]; then
      echo "a Wine server still runs for $prefix" >&2
      status=1
    fi
    while read -r dir; do
      if [ -e "$dir" ]; then
        echo "left behind: $dir" >&2
        status=1
      fi
    done < <(server_dirs)
    exit $status
    ;;
esac
