#!/usr/bin/env bash
# Runs the fuzz targets side by side for a while and says what they found.
#
#   fuzz/run.sh [--build DIR] [--seconds N] [--seed N] [--corpus DIR]
#               [--findings DIR] [--logs DIR] [--keep-going] [--merge]
#               [--known TEXT]... [TARGET ...]
#
# --build     where the targets were built (default build-fuzz)
# --seconds   how long each target runs (default 300)
# --seed      where the fuzzer's random choices start (default: a new start
#             each run). A fixed seed makes the run try the same inputs in
#             the same order on any machine; a faster one only gets further.
# --corpus    DIR/<target> collects what a target learns; the checked-in
#             seeds in fuzz/corpus/<target> are read but never written
#             (default BUILD/corpus)
# --findings  crashing inputs land in DIR/<target>/ (default BUILD/findings)
# --logs      each target's output goes to DIR/<target>.log (default BUILD/logs)
# --keep-going  go on after a finding and collect them all (for long runs)
# --merge     afterwards shrink each corpus to the inputs that add coverage
# --known     a failed check's text ("a face has no corners") that
#             stands for a fault already reported: such inputs are set aside
#             (the first one as known-<hash> among the findings) and the run
#             goes on looking for others
#
# The exit status is 1 when any target found something new, else 0.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="build-fuzz"
seconds=300
seed=
corpus='' findings='' logs=''
keep_going=0 merge=0
known=
targets=()
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --corpus) corpus=$2; shift 2 ;;
        --findings) findings=$2; shift 2 ;;
        --logs) logs=$2; shift 2 ;;
        --keep-going) keep_going=1; shift ;;
        --merge) merge=1; shift ;;
        --known) known=${known:+$known|}$2; shift 2 ;;
        -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=(dat json settings plant)
corpus=${corpus:-$build/corpus}
findings=${findings:-$build/findings}
logs=${logs:-$build/logs}

# The settings and plant targets write scratch files, in memory where it can
# be, and in a folder of this session's own: a target stopped by a finding
# cannot clean up after itself.
scratch_root=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch_root=/dev/shm
fi
# Leaks count as findings; so does any undefined behaviour.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Per target: the longest input worth trying and its dictionary, if any.
flags_of() {
    case $1 in
        dat) echo "-max_len=8192" ;;  # five records and a bit
        json) echo "-max_len=32768 -dict=$here/dict/json.dict" ;;
        settings) echo "-max_len=4096 -dict=$here/dict/settings.dict" ;;
        plant) echo "-max_len=512" ;;
        *) return 1 ;;
    esac
}

TMPDIR=$(mktemp -d "$scratch_root/vimble-fuzz.XXXXXX")
export TMPDIR
# Findings are the inputs saved after this moment.
stamp=$TMPDIR/started
touch "$stamp"
trap 'rm -rf "$TMPDIR"' EXIT
pids=()
for t in "${targets[@]}"; do
    exe=$build/fuzz_$t
    extra=$(flags_of "$t") || { echo "run.sh: no target '$t'" >&2; exit 2; }
    [ -x "$exe" ] || { echo "run.sh: $exe is not built" >&2; exit 2; }
    mkdir -p "$corpus/$t" "$findings/$t" "$logs"
    mode=()
    if [ -n "$seed" ]; then
        mode+=(-seed="$seed")
    fi
    if [ $keep_going = 1 ]; then
        mode+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
    fi
    # shellcheck disable=SC2086  # $extra is a list of flags
    VIMBLE_FUZZ_KNOWN=$known VIMBLE_FUZZ_KNOWN_DIR=$findings/$t \
        "$exe" $extra "${mode[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/$t/" \
        "$corpus/$t" "$here/corpus/$t" >"$logs/$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    wait "${pids[$i]}"
    rc=$?
    found=$(find "$findings/$t" -type f -newer "$stamp" ! -name 'known-*' 2>/dev/null | wc -l)
    seen=$(find "$findings/$t" -type f -newer "$stamp" -name 'known-*' 2>/dev/null | wc -l)
    # The last status line carries the executions and the coverage.
    stats=$(grep -aE '^#[0-9]+' "$logs/$t.log" | tail -n 1)
    if [ $rc -ne 0 ] || [ "$found" -gt 0 ]; then
        status=1
        echo "fuzz_$t: FOUND SOMETHING (exit $rc, $found new input(s) in $findings/$t/)"
        grep -aE 'fuzz check failed|ERROR: |SUMMARY: |Assertion' "$logs/$t.log" | head -n 6 |
            sed 's/^/    /'
        first=$(find "$findings/$t" -type f -newer "$stamp" ! -name 'known-*' | head -n 1)
        [ -z "$first" ] || echo "    again: $build/fuzz_$t $first"
        echo "    log: $logs/$t.log"
    else
        echo "fuzz_$t: ok   $stats"
    fi
    if [ "$seen" -gt 0 ]; then
        echo "    and $seen input(s) of known faults set aside as $findings/$t/known-*"
    fi
done

if [ $merge = 1 ]; then
    for t in "${targets[@]}"; do
        extra=$(flags_of "$t")
        rm -rf "$corpus/$t.merged"
        mkdir -p "$corpus/$t.merged"
        # shellcheck disable=SC2086
        if VIMBLE_FUZZ_KNOWN=$known "$build/fuzz_$t" $extra -merge=1 -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$findings/$t/" "$corpus/$t.merged" "$corpus/$t" "$here/corpus/$t" \
            >>"$logs/$t.merge.log" 2>&1; then
            rm -rf "${corpus:?}/$t" && mv "$corpus/$t.merged" "$corpus/$t"
            echo "fuzz_$t: corpus merged to $(find "$corpus/$t" -type f | wc -l) inputs"
        else
            echo "fuzz_$t: merge failed, corpus kept (see $logs/$t.merge.log)"
        fi
    done
fi
exit $status
