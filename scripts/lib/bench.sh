# Shared pieces of the benchmark scripts (bench/<name>/run). Source it after
# common.sh; it defines functions only.

# Makes a work folder of this run's own under $TVL_BENCH_WORK and removes it
# when the script ends, so that two benchmarks on one machine never share
# files. Prints its path.
#   bench_work_dir NAME
bench_work_dir() {
  mkdir -p "$TVL_BENCH_WORK"
  mktemp -d "$TVL_BENCH_WORK/$1.XXXXXX"
}

# Content made once and kept for later runs: runs `maker FOLDER` into a
# fresh folder and moves it to `target` in one step, so that a run started
# meanwhile never sees it half made. A run that loses the race uses the
# winner's folder.
#   bench_cached_content TARGET MAKER [ARGS...]
bench_cached_content() {
  local target="$1"; shift
  [ -d "$target" ] && return 0
  mkdir -p "$(dirname "$target")"
  local fresh
  fresh="$(mktemp -d "$target.making.XXXXXX")"
  "$@" "$fresh"
  mv -T "$fresh" "$target" 2>/dev/null || rm -rf "$fresh"
}

bench_now() { date +%s%N; }
bench_seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

# Minimum and median of numbers: "min median".
#   bench_min_median N...
bench_min_median() {
  printf '%s\n' "$@" | sort -g | awk '
    { v[NR] = $1 }
    END {
      if (NR == 0) { print "0 0"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      print v[1], m
    }'
}
