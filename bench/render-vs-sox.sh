#!/usr/bin/env bash
# bench/render-vs-sox.sh [RUNS]: one minute of 48 kHz stereo 24-bit drums, rendered by vardek-render (Tight, the
# three models learning) against sox running the SWH SC4 compressor, and by vardek-render --bypass on against a
# plain sox copy. The four commands take turns RUNS times (default 9); for each pair it prints the median of the
# per-turn ratios of CPU time (user + system, steadier on a busy machine) and of wall-clock time.
# Then the start-up: the same four commands on the first 0.1 s of the drums, with the medians of their CPU time and
# of their minor page faults (pages touched for the first time), where start-up is nearly all there is.
#
# Needs sox, swh-plugins and time (Debian packages): as root it installs what is missing, otherwise it says how.
# Builds vardek-render in build/bench with the project's default configuration, or uses $VARDEK_BUILD if set.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-9}
build=${VARDEK_BUILD:-$root/build/bench}
export LADSPA_PATH=${LADSPA_PATH:-/usr/lib/ladspa}

missing=()
command -v sox >/dev/null || missing+=(sox)
[[ -e $LADSPA_PATH/sc4_1882.so ]] || missing+=(swh-plugins)
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "render-vs-sox: needs ${missing[*]}: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
fi

if [[ -z ${VARDEK_BUILD:-} ]]; then
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target vardek-render vardek-demo-signal >/dev/null
fi
render=$build/host/vardek-render/vardek-render

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/host/demo-signal/vardek-demo-signal" "$work/demo.wav"
sox "$work/demo.wav" -b 24 "$work/drums.wav" repeat 4  # 12 s five times
sox "$work/demo.wav" -b 24 "$work/start.wav" trim 0 0.1

# SC4 set as the Tight character starts: RMS/peak halfway, attack 10 ms, release 100 ms, threshold -18 dB,
# ratio 4:1, knee 6 dB, no makeup. This sox also wants values for the two output ports.
sc4=(ladspa sc4_1882 sc4 0.5 10 100 -18 4 6 0 0 0)
labels=("vardek-render --type tight" "sox + SC4" "vardek-render --bypass on" "sox copy")
# The four commands on one input file.
commands_for() {
    commands=(
        "$render $1 $work/plugin.wav --type tight"
        "sox $1 $work/sc4.wav ${sc4[*]}"
        "$render $1 $work/bypass.wav --bypass on"
        "sox $1 $work/copy.wav"
    )
}

# Appends "cpu wall" seconds of one run of a command to a file.
timed() {
    local TIMEFORMAT='%3U %3S %3R' line
    line=$({ time $1 >/dev/null 2>&1; } 2>&1)
    awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' <<<"$line" >>"$2"
}

# Appends the minor page faults of one run of a command to a file (a run of its own, so that the timing above
# does not include GNU time's).
faulted() {
    /usr/bin/time -f %R -o "$work/faults" $1 >/dev/null 2>&1
    cat "$work/faults" >>"$2"
}

for ((run = 0; run < runs; run++)); do
    commands_for "$work/drums.wav"
    for i in "${!commands[@]}"; do
        timed "${commands[$i]}" "$work/times.$i"
    done
    commands_for "$work/start.wav"
    for i in "${!commands[@]}"; do
        timed "${commands[$i]}" "$work/start-times.$i"
        faulted "${commands[$i]}" "$work/start-faults.$i"
    done
done

# Median over the turns of command a's time divided by command b's, for CPU and wall clock.
compare() {
    local label=$1 a=$2 b=$3
    paste -d' ' "$work/times.$a" "$work/times.$b" | awk -v label="$label" '
        { cpu[NR] = $1 / $3; wall[NR] = $2 / $4; cpuA[NR] = $1; cpuB[NR] = $3 }
        function median(v, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        END {
            printf "%-44s %5.2fx CPU %5.2fx wall   (CPU %.3f s against %.3f s)\n", label,
                median(cpu, NR), median(wall, NR), median(cpuA, NR), median(cpuB, NR)
        }'
}

# Median of the first column of a file.
median() {
    sort -n "$1" | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "60 s of 48 kHz stereo 24-bit drums, $runs turns, medians:"
compare "${labels[0]} / ${labels[1]}" 0 1
compare "${labels[2]} / ${labels[3]}" 2 3
echo
echo "Start-up: the first 0.1 s of the drums, $runs turns, medians:"
for i in "${!labels[@]}"; do
    printf "%-44s %6.3f s CPU %6d minor page faults\n" "${labels[$i]}" "$(median "$work/start-times.$i")" \
        "$(median "$work/start-faults.$i")"
done
