# Shared helpers of the benchmark run scripts. Source it from bench/<name>/run.
#
# Every run gets a work folder of its own (bench_work_folder), so two
# benchmarks on one machine never share files; large inputs that are worth
# keeping between runs are made once into a shared cache through a private
# temporary name and an atomic rename (bench_make_once), so a second run that
# starts meanwhile never reads half a file. Figures are printed as the minimum
# and the median of several alternating runs (bench_min, bench_median).

: "${TVL_BENCH_WORK:=${TVL_CACHE_DIR:-$HOME/.cache/tarnvale-launcher}/bench}"
mkdir -p "$TVL_BENCH_WORK"

# Makes a fresh folder for this run under $TVL_BENCH_WORK and removes it when
# the script exits. Prints its path.
#   work=$(bench_work_folder md5)   -- call it in the main shell, not in $( ):
# use `bench_work_folder NAME; work=$BENCH_WORK` so that the trap is the script's.
bench_work_folder() {
  BENCH_WORK="$(mktemp -d "$TVL_BENCH_WORK/$1.run.XXXXXX")"
  trap 'rm -rf "$BENCH_WORK"' EXIT
}

# Makes a cached input once: runs COMMAND... with a private temporary path as
# its last argument, then renames it to TARGET. Does nothing when TARGET exists.
#   bench_make_once TARGET COMMAND...
bench_make_once() {
  local target="$1"; shift
  [ -e "$target" ] && return 0
  local part
  part="$(mktemp "$target.part.XXXXXX")"
  if "$@" "$part"; then
    mv -f "$part" "$target"
  else
    rm -f "$part"
    return 1
  fi
}

# The minimum and the median of the numbers given as arguments.
bench_min() { printf '%s\n' "$@" | sort -g | head -n 1; }
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit 1
    if (NR % 2) printf "%.3f\n", v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Seconds since the epoch with nanoseconds, and the difference of two of them.
bench_now() { date +%s.%N; }
bench_elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# peer / launcher, two decimals.
bench_ratio() { awk -v p="$1" -v l="$2" 'BEGIN { printf "%.2f", p / l }'; }

# A Windows path for a file under the Unix root.
bench_winpath() { printf 'Z:%s' "${1//\//\\}"; }
