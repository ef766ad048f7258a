#!/usr/bin/env bash
# Runs every test of the built programs under each CMake test preset, then
# the fuzz targets for a while, and ends with one line that sums them up:
# "N passed, M failed, K skipped". Skipped tests are listed first with the
# reason they give (GTEST_SKIP's message), failed ones by name.
#
#   tests/run_all.sh [--jobs N] [--fuzz-build DIR] [--fuzz-seconds N]
#                    [--fuzz-seed N] [PRESET ...]
#
# --jobs          tests run side by side (default: the number of cores)
# --fuzz-build    where the fuzz targets were built (default build-fuzz);
#                 "none" runs no fuzz target
# --fuzz-seconds  how long each fuzz target runs (default 20)
# --fuzz-seed     where the fuzzers' random choices start (default 1): a test
#                 run tries the same inputs on every machine, so that what it
#                 says does not depend on luck; `make fuzz` explores anew
# PRESET          the test presets to run (default: default asan)
#
# Every part runs, whatever the one before it gave; each fuzz target counts
# as one test. The exit status is 1 when anything failed, else 0. Run from
# anywhere: it works in the source folder, where the presets are.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_build=build-fuzz
fuzz_seconds=20
fuzz_seed=1
presets=()
while [ $# -gt 0 ]; do
    case $1 in
        --jobs) jobs=$2; shift 2 ;;
        --fuzz-build) fuzz_build=$2; shift 2 ;;
        --fuzz-seconds) fuzz_seconds=$2; shift 2 ;;
        --fuzz-seed) fuzz_seed=$2; shift 2 ;;
        -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "run_all.sh: unknown option $1" >&2; exit 2 ;;
        *) presets+=("$1"); shift ;;
    esac
done
[ ${#presets[@]} -gt 0 ] || presets=(default asan)
cd "$root" || exit 2

work=$(mktemp -d "${TMPDIR:-/tmp}/vimble-tests.XXXXXX")
trap 'rm -rf "$work"' EXIT
# One line per test: "part<TAB>outcome<TAB>name<TAB>reason", outcome being
# passed, failed or skipped.
results=$work/results

# Reads a JUnit file of ctest's into result lines. A test that did not run
# for want of its program ("Not Run") failed; one that skipped itself gives
# the lines gtest printed between "file:line: Skipped" and "[  SKIPPED ]".
junitResults() {
    awk -v part="$1" '
        function unescape(s) {
            gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
            gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
            return s
        }
        function flush() {
            if (name == "") return
            if (status == "run") outcome = "passed"
            else if (status == "disabled") { outcome = "skipped"; if (reason == "") reason = "disabled" }
            else if (status == "notrun" && skipped) outcome = "skipped"
            else outcome = "failed"
            if (outcome == "skipped" && reason == "") reason = "(no reason given)"
            if (outcome != "skipped") reason = ""
            printf "%s\t%s\t%s\t%s\n", part, outcome, name, reason
            name = ""
        }
        /<testcase / {
            flush()
            name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
            name = unescape(name)
            status = $0; sub(/.* status="/, "", status); sub(/".*/, "", status)
            skipped = 0; reason = ""; in_reason = 0
            next
        }
        /<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/ { skipped = 1; next }
        /\[  SKIPPED \]/ { in_reason = 0; next }
        in_reason {
            line = unescape($0); sub(/\r$/, "", line)
            reason = reason == "" ? line : reason " " line
            next
        }
        /: Skipped$/ { in_reason = 1; next }
        END { flush() }
    ' "$2"
}

for preset in "${presets[@]}"; do
    echo "== ctest --preset $preset"
    junit=$work/$preset.xml
    ctest --preset "$preset" -j "$jobs" --output-junit "$junit"
    rc=$?
    if [ -s "$junit" ]; then
        junitResults "$preset" "$junit" > "$work/$preset.results"
    else
        : > "$work/$preset.results"
    fi
    # ctest failing with every test passed (it stopped, or found no tests)
    # is a failure of its own.
    if [ "$rc" -ne 0 ] && ! grep -q "	failed	" "$work/$preset.results"; then
        printf '%s\tfailed\t(ctest ended with status %s)\t\n' "$preset" "$rc" >> "$work/$preset.results"
    elif [ ! -s "$work/$preset.results" ]; then
        printf '%s\tfailed\t(no tests ran)\t\n' "$preset" >> "$work/$preset.results"
    fi
    cat "$work/$preset.results" >> "$results"
done

if [ "$fuzz_build" != none ]; then
    echo "== fuzz/run.sh --build $fuzz_build --seconds $fuzz_seconds --seed $fuzz_seed"
    fuzz/run.sh --build "$fuzz_build" --seconds "$fuzz_seconds" --seed "$fuzz_seed" |
        tee "$work/fuzz.log"
    rc=${PIPESTATUS[0]}
    # run.sh says "fuzz_NAME: ok ..." or "fuzz_NAME: FOUND SOMETHING ..."
    # for each target.
    awk '
        /^fuzz_[a-z0-9_]*: ok/ { sub(/:.*/, ""); printf "fuzz\tpassed\t%s\t\n", $0 }
        /^fuzz_[a-z0-9_]*: FOUND SOMETHING/ { sub(/:.*/, ""); printf "fuzz\tfailed\t%s\t\n", $0 }
    ' "$work/fuzz.log" > "$work/fuzz.results"
    if [ "$rc" -ne 0 ] && ! grep -q "	failed	" "$work/fuzz.results"; then
        printf 'fuzz\tfailed\t(fuzz/run.sh ended with status %s)\t\n' "$rc" >> "$work/fuzz.results"
    fi
    cat "$work/fuzz.results" >> "$results"
fi

echo
# A test skipped in several builds for the same reason is listed once.
awk -F '\t' '
    $2 == "skipped" {
        key = $3 "\t" $4
        if (!(key in parts)) { order[++n] = key; parts[key] = $1 } else parts[key] = parts[key] ", " $1
    }
    END {
        if (n == 0) exit
        print "Skipped, and why:"
        for (i = 1; i <= n; i++) {
            split(order[i], f, "\t")
            printf "  %s (%s): %s\n", f[1], parts[order[i]], f[2]
        }
    }
' "$results"
awk -F '\t' '
    $2 == "failed" { if (!n++) print "Failed:"; printf "  %s: %s\n", $1, $3 }
' "$results"
# Per part, then the line that sums everything up.
awk -F '\t' '
    !($1 in seen) { seen[$1] = 1; order[++n] = $1 }
    { count[$1, $2]++; total[$2]++ }
    END {
        line = ""
        for (i = 1; i <= n; i++) {
            p = order[i]
            line = line (i > 1 ? "; " : "") p ": " count[p, "passed"] + 0 " passed, " \
                   count[p, "failed"] + 0 " failed, " count[p, "skipped"] + 0 " skipped"
        }
        print line
        printf "%d passed, %d failed, %d skipped\n", total["passed"], total["failed"], total["skipped"]
        exit (total["failed"] > 0)
    }
' "$results"
