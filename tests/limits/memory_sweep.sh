#!/usr/bin/env bash
# Runs a command many times under a memory limit, from where the program can
# barely start to a little above the smallest limit under which it succeeds,
# and fails when any run
#   - ends by a signal (an abort, status 134, among them),
#   - exits with another status than success, the command's failure status
#     with its out-of-memory message, or 127 of a loader that could not
#     start the program at all,
#   - leaves its output other than it was before (a failed run) or other than
#     an unlimited run writes it (a successful one), or its standard output
#     other than an unlimited run's (a successful one),
#   - leaves a file in the output's directory that was not there before.
# A run that ends by a signal before it has written anything is taken for one
# in which the loader found no room, before main: all three programs write
# something before they end, whatever happens in main. (The converter writes
# its banner first.)
#
#   memory_sweep.sh [OPTION...] -- COMMAND...
#     --limit as|data  the address space (ulimit -v, the default) or the data
#                      segment (ulimit -d)
#     --output NAME    the file the command writes, in the directory it runs
#                      in (a new scratch directory); none by default
#     --failure N      the command's status when it fails (default 1)
#     --message TEXT   what its out-of-memory report contains
#     --from KiB       the lowest limit (default: the smallest under which
#                      the program starts)
#     --runs N         how many limits, evenly spaced (default 60)
set -uo pipefail

limit=as
output=""
failure=1
message="ut of memory"
from=""
runs=60
while [ $# -gt 0 ]; do
    case "$1" in
        --limit) limit="$2"; shift 2 ;;
        --output) output="$2"; shift 2 ;;
        --failure) failure="$2"; shift 2 ;;
        --message) message="$2"; shift 2 ;;
        --from) from="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --) shift; break ;;
        *) echo "memory_sweep: unknown option $1" >&2; exit 2 ;;
    esac
done
[ $# -gt 0 ] || { echo "memory_sweep: no command" >&2; exit 2; }
case "$limit" in
    as | data) ;;
    *) echo "memory_sweep: --limit is as or data" >&2; exit 2 ;;
esac

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
mkdir ref
sentinel="the output as it was before the run"

# Runs the command under a limit of $1 KiB (none when empty) in the current
# directory, its standard output in ../stdout.txt, its standard error in
# ../stderr.txt; the status in $status. prlimit sets the limit and starts the
# command itself, so that no shell runs, and fails, under the limit.
run() {
    local kib="$1"
    shift
    if [ -z "$kib" ]; then
        "$@" >../stdout.txt 2>../stderr.txt
    else
        prlimit "--$limit=$((kib * 1024))" -- "$@" >../stdout.txt 2>../stderr.txt
    fi
    status=$?
}

(cd ref && run "" "$@"; cp ../stdout.txt ../reference-stdout.txt && echo "$status" >../reference-status)
expected="$(cat reference-status)"
if [ -n "$output" ] && [ ! -f "ref/$output" ]; then
    echo "memory_sweep: the unlimited run wrote no $output" >&2
    exit 1
fi
mkdir try

# One run at $1 KiB in try/, its output holding the sentinel beforehand.
# Prints "ok" when it succeeded as the unlimited run did, "failed" when it
# reported running out of memory, "unstarted" when the program could not
# start, a complaint otherwise.
judge() {
    rm -rf try && mkdir try && cd try || return
    [ -z "$output" ] || printf '%s\n' "$sentinel" >"$output"
    run "$1" "${@:2}"
    local listing
    listing="$(ls -A)"
    cd ..
    if [ "$status" -gt 128 ] && [ ! -s stdout.txt ] && [ ! -s stderr.txt ]; then
        echo unstarted  # silently, before main: the loader has no room
    elif [ "$status" -gt 128 ]; then
        echo "ended by signal $((status - 128)): $(head -c 200 stderr.txt)"
    elif [ "$listing" != "$output" ]; then
        echo "left in the output's directory: $(echo "$listing" | tr '\n' ' ')"
    elif [ "$status" -eq "$expected" ] && { [ -z "$output" ] || cmp -s "try/$output" "ref/$output"; } &&
        cmp -s stdout.txt reference-stdout.txt; then
        echo ok
    elif [ "$status" -eq 127 ] && grep -qE 'error while loading shared libraries|cannot allocate TLS' stderr.txt; then
        echo unstarted
    elif [ "$status" -eq "$failure" ] && grep -qF -- "$message" stdout.txt stderr.txt; then
        if [ -n "$output" ] && [ "$(cat "try/$output")" != "$sentinel" ]; then
            echo "failed, but the output is no longer what it was"
        else
            echo failed
        fi
    else
        echo "status $status: $(cat stdout.txt stderr.txt | tail -n 2 | head -c 200)"
    fi
}

# The smallest limit that works, to 4 KiB; 4 GiB hold anything it is given
# here.
low=0
high=$((4 << 20))
[ "$(judge "$high" "$@")" = ok ] || { echo "memory_sweep: fails even with $high KiB" >&2; exit 1; }
while [ $((high - low)) -gt 4 ]; do
    middle=$(((low + high) / 2))
    if [ "$(judge "$middle" "$@")" = ok ]; then
        high=$middle
    else
        low=$middle
    fi
done
smallest=$high
# The smallest limit under which the program starts, below that.
if [ -z "$from" ]; then
    low=0
    high=$smallest
    while [ $((high - low)) -gt 4 ]; do
        middle=$(((low + high) / 2))
        if [ "$(judge "$middle" "$@")" = unstarted ]; then
            low=$middle
        else
            high=$middle
        fi
    done
    from=$high
fi
top=$((smallest + 64))
step=$(((top - from) / runs))
[ "$step" -gt 0 ] || step=1

letter=v
[ "$limit" = as ] || letter=d
bad=0
succeeded=0
counted=0
for ((kib = from; kib <= top; kib += step)); do
    verdict="$(judge "$kib" "$@")"
    counted=$((counted + 1))
    case "$verdict" in
        ok) succeeded=$((succeeded + 1)) ;;
        failed | unstarted) ;;
        *)
            echo "  ulimit -$letter $kib: $verdict"
            bad=$((bad + 1))
            ;;
    esac
done
echo "memory_sweep ($limit): smallest working limit $smallest KiB; $counted runs from $from to $top KiB" \
    "in steps of $step KiB: $succeeded succeeded, $bad went wrong"
[ "$bad" -eq 0 ]
