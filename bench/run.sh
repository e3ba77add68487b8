#!/usr/bin/env bash
# Measures bsqlist and bsq2json against xxd on files the builder makes:
#   (a) full.bsq: about 1 MiB, 169 tracks, each ending with END TRACK
#   (b) no_end.bsq: the same without END TRACK, so every track is listed
#       on to the end of the file
# and prints the median time ratio bsqlist / xxd on (a), beside the ratio for
# merely writing as many bytes (the machine's limit), the output size and
# time of (b) with its cost per output byte against (a)'s, the peak resident
# memory on (a), (b) and a 16-byte file, the same ratios and memory for
# bsq2json on (a), and the ratio for bsq2mid writing every used BSEQ of (a),
# beside the ratio for writing files of those sizes alone, the same way; the
# peak resident memory of the three tools on (a), (b) and (b) made 4 MiB
# long; the time of bsq2mid converting 200 copies of the example in one
# run against that of 200 runs, one a copy; then the ratio bsqdiff / xxd
# for (a) against changed.bsq, the same file with 100 events changed,
# inserted or removed, spread over it, and the time and output of bsqdiff on
# (a) against files unrelated to it: other.bsq, drawn from another seed, and
# (b), whose every track runs on to the end.
#
# Usage: bench/run.sh [PAIRS]   (default 9 pairs of timed batches)
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=${1:-9}
runs=10 # runs per timed batch, so that one batch lasts well over the clock's grain
build=${BUILD_DIR:-build}

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j 4 --target bsqlist bsq2json bsq2mid bsqdiff make_bench_files \
    write_files >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_bench_files" "$work"
bsqlist=$build/bsqlist
bsq2json=$build/bsq2json
bsq2mid=$build/bsq2mid
bsqdiff=$build/bsqdiff
full=$work/full.bsq
no_end=$work/no_end.bsq

# Nanoseconds taken by $runs runs of a command, its output discarded.
batch() {
    local start end i
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
    end=$(date +%s%N)
    echo $((end - start))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm-up: the files and both programs in the page cache.
batch "$bsqlist" "$full" >/dev/null
batch xxd "$full" >/dev/null

# The median over $pairs pairs of the time ratio PROGRAM / xxd on (a) goes to
# the variable named $1, the program's median time per run in nanoseconds to
# the one named $2.
ratio_to_xxd() {
    local -n ratio_out=$1 time_out=$2
    shift 2
    local ratios=() times=() t_program t_xxd
    for ((p = 0; p < pairs; p++)); do
        t_program=$(batch "$@" "$full")
        t_xxd=$(batch xxd "$full")
        ratios+=("$(awk -v a="$t_program" -v b="$t_xxd" 'BEGIN { printf "%.4f", a / b }')")
        times+=("$t_program")
    done
    time_out=$(printf '%s\n' "${times[@]}" | median | awk -v r=$runs '{ printf "%.0f", $1 / r }')
    ratio_out=$(printf '%s\n' "${ratios[@]}" | median)
}

batch "$bsq2json" "$full" >/dev/null
ratio_to_xxd ratio t_a "$bsqlist"
ratio_to_xxd json_ratio t_json "$bsq2json"
mkdir "$work/mid"
ratio_to_xxd mid_ratio t_mid "$bsq2mid" -f -d "$work/mid"
# The same files' sizes written alone: $build/write_files DIR SIZES... with the
# input's name last in place of a size, for ratio_to_xxd to append.
mkdir "$work/floor"
read -r -a mid_sizes <<<"$(stat -c %s "$work"/mid/*.mid | tr '\n' ' ')"
write_sizes() { "$build/write_files" "$work/floor" "${mid_sizes[@]}"; }
ratio_to_xxd floor_ratio t_floor write_sizes
bytes_a=$("$bsqlist" "$full" | wc -c)
bytes_json=$("$bsq2json" "$full" | wc -c)
# The machine's limit: merely writing as many bytes as the listing and the
# document, in the 64 KiB blocks that the tools write, with a program start.
write_alone() { dd if=/dev/zero of=/dev/null bs=65536 count=$((($1 + 65535) / 65536)) status=none; }
probe_listing() { write_alone "$bytes_a"; }
probe_json() { write_alone "$bytes_json"; }
ratio_to_xxd probe_ratio t_probe probe_listing
ratio_to_xxd probe_json_ratio t_probe_json probe_json

b_times=()
for ((p = 0; p < 3; p++)); do
    start=$(date +%s%N)
    "$bsqlist" "$no_end" >/dev/null
    end=$(date +%s%N)
    b_times+=($((end - start)))
done
t_b=$(printf '%s\n' "${b_times[@]}" | median)
bytes_b=$("$bsqlist" "$no_end" | wc -c)

peak() { /usr/bin/time -f %M "${2:-$bsqlist}" "$1" 2>&1 >/dev/null | tail -n 1; }

echo "(a) $(basename "$full"): $(stat -c %s "$full") bytes in, $bytes_a bytes out"
printf '    bsqlist %.1f ms per run; median ratio bsqlist / xxd over %d pairs: %s\n' \
    "$(awk -v t="$t_a" 'BEGIN { print t / 1e6 }')" "$pairs" "$ratio"
printf '    merely writing that many bytes: %.1f ms per run; ratio to xxd: %s\n' \
    "$(awk -v t="$t_probe" 'BEGIN { print t / 1e6 }')" "$probe_ratio"
echo "(b) $(basename "$no_end"): $bytes_b bytes out"
printf '    bsqlist %.2f s; cost per output byte, (b) / (a): %.2f\n' \
    "$(awk -v t="$t_b" 'BEGIN { print t / 1e9 }')" \
    "$(awk -v ta="$t_a" -v ba="$bytes_a" -v tb="$t_b" -v bb="$bytes_b" 'BEGIN { print (tb / bb) / (ta / ba) }')"
echo "peak resident memory (KiB): 16-byte file $(peak "$work/tiny.bsq"), (a) $(peak "$full"), (b) $(peak "$no_end")"
printf 'bsq2json on (a): %.1f ms per run, %s bytes out; median ratio bsq2json / xxd: %s\n' \
    "$(awk -v t="$t_json" 'BEGIN { print t / 1e6 }')" "$bytes_json" "$json_ratio"
printf '    merely writing that many bytes: %.1f ms per run; ratio to xxd: %s\n' \
    "$(awk -v t="$t_probe_json" 'BEGIN { print t / 1e6 }')" "$probe_json_ratio"
echo "bsq2json peak resident memory (KiB): 16-byte file $(peak "$work/tiny.bsq" "$bsq2json"), (a) $(peak "$full" "$bsq2json")"
printf 'bsq2mid on (a), every used BSEQ: %.1f ms per run; median ratio bsq2mid / xxd: %s\n' \
    "$(awk -v t="$t_mid" 'BEGIN { print t / 1e6 }')" "$mid_ratio"
printf '    its %d files written alone, the same way: %.1f ms per run; ratio to xxd: %s\n' \
    "${#mid_sizes[@]}" "$(awk -v t="$t_floor" 'BEGIN { print t / 1e6 }')" "$floor_ratio"
# Peak resident memory of each tool on (a), (b) and (b) made 4 MiB long
# (no_end_4mib.bsq); bsq2mid writes every used BSEQ.
long=$work/no_end_4mib.bsq
peak_mid() { /usr/bin/time -f %M "$bsq2mid" -f -d "$work/mid" "$1" 2>&1 >/dev/null | tail -n 1; }
echo "peak resident memory (KiB) on (a), (b), $(basename "$long"):"
echo "    bsqlist $(peak "$full"), $(peak "$no_end"), $(peak "$long")"
echo "    bsq2json $(peak "$full" "$bsq2json"), $(peak "$no_end" "$bsq2json"), $(peak "$long" "$bsq2json")"
echo "    bsq2mid $(peak_mid "$full"), $(peak_mid "$no_end"), $(peak_mid "$long"); its files: $(du -cb "$work"/mid/no_end_4mib-*.mid | tail -n 1 | cut -f 1) bytes from $(basename "$long")"

# 200 copies of the example: one run for all of them, and one run a copy, in
# alternating pairs; the median of the pairwise ratios.
mkdir "$work/copies" "$work/copies-out"
for ((i = 0; i < 200; i++)); do cp examples/demo.bsq "$work/copies/copy$i.bsq"; done
copies=("$work"/copies/*.bsq)
once() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start))
}
one_run() { "$bsq2mid" -f -d "$work/copies-out" "${copies[@]}"; }
each_run() {
    local f
    for f in "${copies[@]}"; do "$bsq2mid" -f -d "$work/copies-out" "$f"; done
}
one_run && each_run # warm-up
copy_ratios=() one_times=() each_times=()
for ((p = 0; p < pairs; p++)); do
    t_one=$(once one_run)
    t_each=$(once each_run)
    one_times+=("$t_one")
    each_times+=("$t_each")
    copy_ratios+=("$(awk -v a="$t_one" -v b="$t_each" 'BEGIN { printf "%.4f", a / b }')")
done
printf 'bsq2mid on 200 copies of the example: %.1f ms in one run, %.1f ms in 200 runs; median ratio: %s\n' \
    "$(printf '%s\n' "${one_times[@]}" | median | awk '{ print $1 / 1e6 }')" \
    "$(printf '%s\n' "${each_times[@]}" | median | awk '{ print $1 / 1e6 }')" \
    "$(printf '%s\n' "${copy_ratios[@]}" | median)"

# bsqdiff, whose status is 1 for files that differ.
changed=$work/changed.bsq
other=$work/other.bsq
diff_changed() { "$bsqdiff" "$1" "$changed" || (($? == 1)); }
ratio_to_xxd diff_ratio t_diff diff_changed
# The median of three single runs of bsqdiff with these arguments, in
# nanoseconds, and its output's size.
diff_once() {
    local times=() start end p
    for ((p = 0; p < 3; p++)); do
        start=$(date +%s%N)
        "$bsqdiff" "$@" >/dev/null || (($? == 1))
        end=$(date +%s%N)
        times+=($((end - start)))
    done
    printf '%s %s' "$(printf '%s\n' "${times[@]}" | median)" \
        "$({ "$bsqdiff" "$@" || true; } | wc -c)"
}
diff_peak() { /usr/bin/time -f %M "$bsqdiff" "$@" 2>&1 >/dev/null | tail -n 1; }
printf 'bsqdiff (a) changed.bsq: %.1f ms per run, %s bytes out; median ratio bsqdiff / xxd: %s\n' \
    "$(awk -v t="$t_diff" 'BEGIN { print t / 1e6 }')" "$({ "$bsqdiff" "$full" "$changed" || true; } | wc -c)" \
    "$diff_ratio"
# bsqdiff on (a) against $2, with --json when $1 is --json.
diff_unrelated() {
    local args=("$full" "$2") t bytes
    if [ "$1" = --json ]; then
        args=(--json "${args[@]}")
    fi
    read -r t bytes <<<"$(diff_once "${args[@]}")"
    printf 'bsqdiff %s(a) %s: %.2f s, %s bytes out, peak %s KiB\n' "${1:+$1 }" "$(basename "$2")" \
        "$(awk -v t="$t" 'BEGIN { print t / 1e9 }')" "$bytes" "$(diff_peak "${args[@]}")"
}
for against in "$other" "$no_end"; do
    diff_unrelated "" "$against"
    diff_unrelated --json "$against"
done
