#!/usr/bin/env bash
# Makes and removes the host symbolic links for the Windows build's removal-guard test. Wine
# cannot make them itself (CreateSymbolicLinkW does nothing under Wine), so a ctest fixture makes
# them from outside Wine, before the test runs:
#
#   scripts/wine-host-links.sh create DIR   makes DIR holding
#       d/a.log        -> ../d./victim1.log   a link into the sibling "d." under another name
#       d/victim2.log  -> "../d /victim2.log" a link into the sibling "d " under its own name
#       d./victim1.log, "d /victim2.log"      the files the links lead to, which must stay
#       same/keep.log                         a file, and two links to it in its own folder
#       same/keep.log.  -> keep.log           whose names Wine reports as keep.log
#       "same/keep.log " -> keep.log
#       tree/out -> ../treeout                a link to a folder inside a tree to clean
#       treeout/victim.log                    the file it leads to, which must stay
#     every file and link last written ten days ago
#   scripts/wine-host-links.sh remove DIR   removes DIR
#
# Wine opens a host link as its target; a run in d must remove neither target, and a run in same
# must not remove keep.log through either link.
set -euo pipefail

if [ $# -ne 2 ] || ! [[ $1 =~ ^(create|remove)$ ]]; then
  echo "usage: $0 create|remove DIR" >&2
  exit 2
fi
dir=$2
/bin/rm -rf -- "$dir"
[ "$1" = remove ] && exit 0

/bin/mkdir -p -- "$dir/d" "$dir/d." "$dir/d " "$dir/same" "$dir/tree" "$dir/treeout"
echo victim1 >"$dir/d./victim1.log"
echo victim2 >"$dir/d /victim2.log"
/bin/ln -s ../d./victim1.log "$dir/d/a.log"
/bin/ln -s "../d /victim2.log" "$dir/d/victim2.log"
echo keep >"$dir/same/keep.log"
/bin/ln -s keep.log "$dir/same/keep.log."
/bin/ln -s keep.log "$dir/same/keep.log "
echo victim >"$dir/treeout/victim.log"
/bin/ln -s ../treeout "$dir/tree/out"
stamp=$(/bin/date -d '10 days ago' +@%s)
for f in "$dir/d./victim1.log" "$dir/d /victim2.log" "$dir/d/a.log" "$dir/d/victim2.log" \
  "$dir/same/keep.log" "$dir/same/keep.log." "$dir/same/keep.log " "$dir/treeout/victim.log"; do
  /usr/bin/touch -h -d "$stamp" -- "$f"
done
