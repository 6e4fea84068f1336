"""The framework window's cost against a bare Win32 window that draws the same background with
GDI+ (tools/windowtool, both under the same Wine, alternating):

  start: process creation to the first present of the test skin's window (tests/ui/skin: skin
         built, shadow, layered present) and to the peer's first WM_PAINT, as the programs
         themselves measure it; minimum and median of each; ratio of the medians, window /
         peer (goal <= 2).
  idle:  the shown window at rest (5 s after it appeared) over the span (60 s by default): CPU
         of its process plus the wineserver's extra over the wineserver alone, as a percentage
         of one core (goal <= 0.5 %); the peer measured the same way beside it. The spans and
         the wineserver's baseline are bench/idle's own (idle_bench.Span).

Runs inside a Wine session. Environment: TVL_BENCH_RUNS (start rounds, default 7),
TVL_BENCH_IDLE_RUNS (idle rounds, default 1), TVL_IDLE_SECONDS (span, default 60).
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "idle"))
import idle_bench  # noqa: E402
from idle_bench import kit  # noqa: E402

START_GOAL_RATIO = 2.0
IDLE_GOAL_PERCENT = 0.5


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def first_present(exe, args):
    out = subprocess.run(["wine", exe] + args, stdin=subprocess.DEVNULL, capture_output=True,
                         check=True, timeout=120).stdout.decode(errors="replace")
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 2 and fields[0] == "first-present":
            return float(fields[1])
    raise kit.Failure(f"no first present from {args[0]}: {out!r}")


def idle_span(exe, args, server_pid, seconds):
    """CPU percentages (own, wineserver) of the tool showing its window at rest."""
    tool = subprocess.Popen(["wine", exe] + args, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        pid = idle_bench.find_windows_process("tvl_window_tool.exe")
        time.sleep(idle_bench.QUIET_SECONDS)  # shown, faded in, its GIF played
        span = idle_bench.Span(pid, server_pid, seconds)
    finally:
        tool.kill()
        tool.wait(timeout=30)
    # Until the wineserver has dropped it, the tool would count into the next span.
    time.sleep(idle_bench.QUIET_SECONDS)
    return span.percent(span.own), span.percent(span.wineserver)


def describe(values):
    return f"min {min(values):.3f} median {statistics.median(values):.3f}"


def main(argv):
    root, build_dir = argv[1], argv[2]
    exe = os.path.join(build_dir, "tools", "windowtool", "tvl_window_tool.exe")
    skin, images = winpath(os.path.join(root, "tests", "ui", "skin")), \
        winpath(os.path.join(build_dir, "fixtures", "images"))
    runs = int(os.environ.get("TVL_BENCH_RUNS", "7"))
    idle_runs = int(os.environ.get("TVL_BENCH_IDLE_RUNS", "1"))
    seconds = float(os.environ.get("TVL_IDLE_SECONDS", "60"))
    window_args, peer_args = ["start", skin, images], ["peer-start", images]
    try:
        # Warms the prefix and the file cache once for both.
        first_present(exe, window_args)
        first_present(exe, peer_args)
        window, peer = [], []
        for _ in range(runs):
            window.append(first_present(exe, window_args))
            peer.append(first_present(exe, peer_args))
        ratio = statistics.median(window) / statistics.median(peer)
        print(f"window-start ({runs} rounds): launcher {describe(window)} ms, peer "
              f"{describe(peer)} ms, ratio {ratio:.2f} (goal <= {START_GOAL_RATIO:g}: "
              f"{'met' if ratio <= START_GOAL_RATIO else 'NOT met'})", flush=True)

        server_pid = kit._wine_server_pid()
        if server_pid is None:
            raise kit.Failure("no wineserver for the prefix")
        totals, peer_totals = [], []
        for number in range(idle_runs):
            own, server = idle_span(exe, ["show", skin, images], server_pid, seconds)
            peer_own, peer_server = idle_span(exe, ["peer-show", images], server_pid, seconds)
            empty = idle_bench.Span(None, server_pid, seconds)
            baseline = empty.percent(empty.wineserver)
            totals.append(own + server - baseline)
            peer_totals.append(peer_own + peer_server - baseline)
            print(f"  idle round {number + 1}: window {own:.3f} % + wineserver "
                  f"{server - baseline:.3f} %; peer {peer_own:.3f} % + wineserver "
                  f"{peer_server - baseline:.3f} %; wineserver alone {baseline:.3f} %",
                  file=sys.stderr)
        met = statistics.median(totals) <= IDLE_GOAL_PERCENT
        print(f"window-idle ({idle_runs} x {seconds:.0f} s): launcher {describe(totals)} % of a "
              f"core, peer {describe(peer_totals)} %, wineserver extra included (goal <= "
              f"{IDLE_GOAL_PERCENT} %: {'met' if met else 'NOT met'})")
    except (kit.Failure, subprocess.SubprocessError, OSError) as e:
        print(f"window: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
