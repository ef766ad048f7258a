#!/bin/sh
# Rebuilds the golden models on purpose, after a change that is meant to alter
# the model files: every description tests/data/golden/NAME.json listed in
# models.txt is converted to NAME.dat and planted with its seed into NAME.cob
# by the built program. Then the script shows what changed, for review before
# committing.
#
#   tests/golden/regenerate.sh           rewrite the files, show the diff
#   tests/golden/regenerate.sh --check   rewrite nothing; fail if the program
#                                        no longer plants the stored files
#
# The program is build/vimble, or the one named by VIMBLE.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
data="$root/tests/data/golden"
vimble=${VIMBLE:-"$root/build/vimble"}

check=no
case "${1:-}" in
  --check) check=yes ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if [ ! -x "$vimble" ]; then
  echo "regenerate: no program at $vimble (run 'make build' or set VIMBLE)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# models.txt: "name seed" per line; '#' starts a comment.
models=$(sed -e 's/#.*//' "$data/models.txt" | awk 'NF == 2 { print $1 ":" $2 }')
if [ -z "$models" ]; then
  echo "regenerate: no models listed in $data/models.txt" >&2
  exit 1
fi

status=0
for entry in $models; do
  name=${entry%%:*}
  seed=${entry#*:}
  "$vimble" convert "$data/$name.json" "$work/$name.dat"
  "$vimble" plant "$work/$name.dat" "$work/$name.cob" --seed "$seed"
  if [ "$check" = yes ]; then
    for ext in dat cob; do
      if ! cmp -s "$work/$name.$ext" "$data/$name.$ext"; then
        echo "regenerate: $name.$ext is not what the program makes now" >&2
        status=1
      fi
    done
  else
    cp "$work/$name.dat" "$work/$name.cob" "$data/"
  fi
done

if [ "$check" = yes ]; then
  [ "$status" = 0 ] && echo "regenerate: every golden model is planted as stored"
  exit "$status"
fi

cd "$root"
if git diff --quiet -- tests/data/golden && [ -z "$(git ls-files --others --exclude-standard tests/data/golden)" ]; then
  echo "regenerate: the golden models are unchanged"
  exit 0
fi
git diff --stat -- tests/data/golden
for new in $(git ls-files --others --exclude-standard tests/data/golden); do
  echo "new: $new"
done
# The first lines of each changed model; the whole diff is one 'git diff' away.
for cob in $(git diff --name-only -- 'tests/data/golden/*.cob'); do
  echo
  git --no-pager diff --no-color -U0 -- "$cob" | head -n 40
done
