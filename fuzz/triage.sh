#!/usr/bin/env bash
# Sorts saved findings by what broke: runs every input again and groups the
# inputs by the first line that says why (a failed check, a sanitizer's
# summary, an assertion, an uncaught exception), smallest input first.
#
#   fuzz/triage.sh [--build DIR] FINDINGS_DIR
#
# FINDINGS_DIR holds one folder per target (dat, json, settings, plant), as
# run.sh leaves them.
set -uo pipefail

build="build-fuzz"
if [ "${1:-}" = --build ]; then
    build=$2
    shift 2
fi
[ $# -eq 1 ] || { sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
findings=$1
# The targets' scratch folders, left behind by every input that fails.
scratch_root=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch_root=/dev/shm
fi
TMPDIR=$(mktemp -d "$scratch_root/vimble-triage.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

for dir in "$findings"/*/; do
    t=$(basename "$dir")
    exe=$build/fuzz_$t
    [ -x "$exe" ] || continue
    files=$(find "$dir" -maxdepth 1 -type f ! -name '.*' -printf '%s %p\n' | sort -n |
        cut -d' ' -f2-)
    [ -n "$files" ] || continue
    echo "== fuzz_$t"
    while IFS= read -r f; do
        # A failed check's first detail line (an error's text) tells causes
        # apart; addresses and process ids do not.
        why=$(timeout 60 "$exe" -timeout=10 -rss_limit_mb=2048 "$f" 2>&1 |
            grep -aE -A1 -m1 'fuzz check failed|SUMMARY: |Assertion .* failed|uncaught exception|ERROR: libFuzzer: (timeout|out-of-memory)' |
            grep -av '^ *#' | head -n 2 |
            awk 'NR == 1 { why = $0 } NR == 2 && /^  / { sub(/^ +/, ""); why = why " (" substr($0, 1, 40) ")" }
                 END { print why }' |
            sed -E 's/^==[0-9]+== ?//; s/ \(pid [0-9]+\)//; s/0x[0-9a-f]+/0x.../g')
        printf '%s\t%s\n' "${why:-no longer fails}" "$f"
    done <<<"$files" | awk -F'\t' '
        !($1 in first) { first[$1] = $2; order[++n] = $1 }
        { count[$1]++ }
        END { for (i = 1; i <= n; i++) printf "  %5d x %s\n          e.g. %s\n", count[order[i]], order[i], first[order[i]] }'
done
