#!/usr/bin/env bash
# A long fuzzing session in the background: every target side by side at the
# lowest priority, going on after findings, the corpus merged at the end.
# Corpus, findings and logs are kept outside the repository so that they
# survive clean builds and grow from one session to the next.
#
#   fuzz/long_run.sh [--build DIR] [--seconds N] [--out DIR] [--known TEXT]...
#
# --build    where the targets were built (default build-fuzz)
# --seconds  how long each target runs (default 3600)
# --out      the folder that gets fuzz-corpus/<target>, fuzz-findings/<target>
#            and fuzz-logs/ (default: the folder that holds the repository)
# --known    passed on to run.sh: a fault already reported, to look past
#
# It prints the session's process id and returns at once; the summary is
# written to fuzz-logs/session.log when the session ends.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="build-fuzz"
seconds=3600
out=$(dirname "$(dirname "$here")")
known=()
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --known) known+=(--known "$2"); shift 2 ;;
        -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) echo "long_run.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
build=$(cd "$build" && pwd)
logs=$out/fuzz-logs
mkdir -p "$logs"
nohup nice -n 19 "$here/run.sh" --build "$build" --seconds "$seconds" --keep-going --merge \
    "${known[@]}" \
    --corpus "$out/fuzz-corpus" --findings "$out/fuzz-findings" --logs "$logs" \
    >"$logs/session.log" 2>&1 </dev/null &
echo "fuzzing for $seconds s per target in the background, process $!"
echo "logs: $logs/<target>.log, summary: $logs/session.log"
echo "findings: $out/fuzz-findings/<target>/, corpus: $out/fuzz-corpus/<target>/"
