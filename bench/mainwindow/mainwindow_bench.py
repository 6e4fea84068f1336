"""The launcher's main window as a player meets it, measured from outside under the same Wine:

  start:    process creation of launcher.exe (the demo game installed) to the first present of
            its main window, as the launcher itself notes it (TVL_FIRST_PRESENT_MARK, the same
            measure as bench/window's programs), against the bare GDI+ window of bench/window
            (tvl_window_tool peer-start), alternating; minimum and median of each, ratio of the
            medians (goal <= 2).
  idle:     the shown main window at rest with the game installed, over the span (60 s by
            default): CPU of launcher.exe plus the wineserver's extra (goal <= 0.5 % of a core)
            and private memory (goal <= 60 MB), notepad.exe beside it as the floor; the rounds
            are bench/idle's own (idle_bench.round_of).
  download: one install of the same game version at full speed (no limit set; 1 GiB in 32
            files by default) from a fresh folder, with the main window shown on the download
            page and with it hidden to the tray (alternating): CPU seconds of launcher.exe plus
            the wineserver from the install request until the flow is at rest again; median of
            each, ratio shown / hidden (goal: the visible window adds <= 10 %, ratio <= 1.10).

Runs inside a Wine session. Environment: TVL_BENCH_RUNS (start rounds, default 7),
TVL_BENCH_IDLE_RUNS (idle rounds, default 2), TVL_IDLE_SECONDS (span, default 60),
TVL_BENCH_DOWNLOAD_RUNS (download rounds per side, default 3), TVL_BENCH_DOWNLOAD_MIB (size of
the download, default 1024), TVL_BENCH_PARTS (which of "start idle download" to run, default
all).
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "window"))
import window_bench  # noqa: E402  (puts bench/idle on the path)
import idle_bench  # noqa: E402
from idle_bench import kit  # noqa: E402

START_GOAL_RATIO = 2.0
CPU_GOAL_PERCENT = 0.5
MEMORY_GOAL_MB = 60.0
DOWNLOAD_GOAL_RATIO = 1.10
MIB_IN_MB = 1024.0 * 1024.0 / 1e6

# The main window's messages the bench posts, as the tray and a second launcher do: a show request
# (wParam 1: start the game update, lParam 0: without playing) and the hide to the tray; and the
# published type id of the flow at rest (tvl_driver wait-state).
SHOW_MAIN_WINDOW = 2026
HIDE_TO_TRAY = 2027
IDLE_STATE = 7

# The download's version and its folder under the served content.
BIG_VERSION = "10077_9_0"
BIG_FOLDER = "big"
BIG_FILES = 32


# ---------------------------------------------------------------------------------------------
# Start to first present

def read_mark(path):
    """The milliseconds of a whole "first-present <ms>" line in `path`, or None."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode(errors="replace")
    except OSError:
        return None
    for line in text.splitlines(keepends=True):
        fields = line.split()
        if line.endswith("\n") and len(fields) == 2 and fields[0] == "first-present":
            return float(fields[1])
    return None


def launcher_first_present(launcher, mark, timeout_s=60):
    """Starts launcher.exe with nothing else running beside it (no driver waiting for its
    window meanwhile), waits for its mark, then asks it to end. Returns the milliseconds."""
    if os.path.exists(mark):
        os.remove(mark)
    env = dict(os.environ, TVL_FIRST_PRESENT_MARK=kit.winpath(mark))
    launcher.mark = launcher.server.last_seq()
    launcher.proc = subprocess.Popen(["wine", os.path.join(launcher.run, "launcher.exe")],
                                     cwd=launcher.run, env=env, stdin=subprocess.DEVNULL,
                                     stdout=launcher.output, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + timeout_s
    ms = read_mark(mark)
    while ms is None:
        if time.monotonic() > deadline:
            raise kit.Failure("launcher.exe never noted its first present")
        if launcher.proc.poll() is not None:
            raise kit.Failure(f"launcher.exe ended ({launcher.proc.returncode}) before it "
                              "presented its window")
        time.sleep(0.005)
        ms = read_mark(mark)
    # Its own check ends before it is asked to go, so every round ends the same way.
    idle_bench.wait_quiet(launcher.server)
    code = launcher.exit()
    if code != 0:
        raise kit.Failure(f"launcher.exe ended with {code}")
    return ms


def start_rounds(build, launcher, work, runs):
    exe = os.path.join(build.dir, "tools", "windowtool", "tvl_window_tool.exe")
    peer_args = ["peer-start", kit.winpath(os.path.join(build.dir, "fixtures", "images"))]
    mark = os.path.join(work, "first-present.txt")
    # Warms the prefix and the file cache once for both.
    launcher_first_present(launcher, mark)
    window_bench.first_present(exe, peer_args)
    ours, peer = [], []
    for number in range(runs):
        ours.append(launcher_first_present(launcher, mark))
        peer.append(window_bench.first_present(exe, peer_args))
        print(f"  start round {number + 1}: launcher {ours[-1]:.1f} ms, peer {peer[-1]:.1f} ms",
              file=sys.stderr)
    ratio = statistics.median(ours) / statistics.median(peer)
    print(f"mainwindow-start ({runs} rounds): launcher {window_bench.describe(ours)} ms, peer "
          f"{window_bench.describe(peer)} ms, ratio {ratio:.2f} (goal <= {START_GOAL_RATIO:g}: "
          f"{'met' if ratio <= START_GOAL_RATIO else 'NOT met'})", flush=True)


# ---------------------------------------------------------------------------------------------
# Idle

def idle_report(rounds, seconds):
    def values(key):
        return [r[key] for r in rounds]

    def total(prefix):
        return [r[prefix + "_cpu"] + r[prefix + "_wineserver"] for r in rounds]

    cpu, floor = total("launcher"), total("notepad")
    memory = [m * MIB_IN_MB for m in values("launcher_memory")]
    floor_memory = [m * MIB_IN_MB for m in values("notepad_memory")]
    cpu_met = statistics.median(cpu) <= CPU_GOAL_PERCENT
    memory_met = statistics.median(memory) <= MEMORY_GOAL_MB
    print(f"mainwindow-idle ({len(rounds)} x {seconds:.0f} s): launcher.exe + wineserver extra "
          f"{window_bench.describe(cpu)} % of a core (launcher.exe median "
          f"{statistics.median(values('launcher_cpu')):.3f} %, wineserver extra median "
          f"{statistics.median(values('launcher_wineserver')):.3f} %), notepad floor "
          f"{window_bench.describe(floor)} % (goal <= {CPU_GOAL_PERCENT} %: "
          f"{'met' if cpu_met else 'NOT met'})")
    print(f"mainwindow-memory: launcher.exe private {window_bench.describe(memory)} MB, notepad "
          f"floor {window_bench.describe(floor_memory)} MB (goal <= {MEMORY_GOAL_MB:.0f} MB: "
          f"{'met' if memory_met else 'NOT met'})", flush=True)


def idle_round(build, server, launcher, seconds, first, number):
    figures = idle_bench.round_of(build, server, launcher, seconds, first)
    print(f"  idle round {number + 1}: launcher {figures['launcher_cpu']:.3f} % + wineserver "
          f"{figures['launcher_wineserver']:.3f} %, {figures['launcher_memory']:.1f} MiB; "
          f"notepad {figures['notepad_cpu']:.3f} % + wineserver "
          f"{figures['notepad_wineserver']:.3f} %, {figures['notepad_memory']:.1f} MiB; "
          f"wineserver alone {figures['wineserver_alone']:.3f} %", file=sys.stderr)
    return figures


# ---------------------------------------------------------------------------------------------
# Download page

def make_big_version(build, target, mib):
    """A game version of `mib` MiB of random data in BIG_FILES files with its version map,
    written once into `target` through a private name and one rename."""
    if os.path.isfile(os.path.join(target, kit.MAP_NAME)):
        return
    os.makedirs(os.path.dirname(target), exist_ok=True)
    part = tempfile.mkdtemp(prefix=os.path.basename(target) + ".part.",
                            dir=os.path.dirname(target))
    try:
        total = mib * 1024 * 1024
        piece = total // BIG_FILES
        os.makedirs(os.path.join(part, "Data"))
        for i in range(BIG_FILES):
            size = piece if i < BIG_FILES - 1 else total - piece * (BIG_FILES - 1)
            with open(os.path.join(part, "Data", f"pack{i:02d}.pak"), "wb") as f:
                left = size
                while left:
                    block = min(left, 8 << 20)
                    f.write(os.urandom(block))
                    left -= block
        shutil.copy2(build.fakegame, os.path.join(part, "TALO.exe"))
        build.wine(build.map_maker, "game", kit.winpath(part), BIG_VERSION, timeout=600)
        os.rename(part, target)
    except BaseException:
        shutil.rmtree(part, ignore_errors=True)
        raise


def link_or_copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def serve_big(server):
    cdn = "{base}/cdn/" + BIG_FOLDER + "/"
    server._control("config", {"gate": {"DlcAddr": [cdn],
                                        "Others": {"PatchOption": 2, "DlcAddr": [cdn]}}})


def request_install(build, launcher, timeout_s=60):
    """Posts the install request (no play) once the launcher's own check is over, until the
    game phase asks the directory service."""
    deadline = time.monotonic() + timeout_s
    while not launcher._requested("launcher_version_map.txt", launcher.mark):
        if time.monotonic() > deadline or launcher.proc.poll() is not None:
            raise kit.Failure("the launcher's own check never asked for its map")
        time.sleep(0.02)
    while time.monotonic() < deadline:
        before = launcher.server.last_seq()
        posted = time.monotonic()
        if build.drive("post", SHOW_MAIN_WINDOW, 1, 0) != 0:
            raise kit.Failure("could not post the install request")
        while time.monotonic() < posted + 1.5:
            if launcher._requested("get/urls", before):
                return
            time.sleep(0.02)
    raise kit.Failure("the install request was never taken up")


def download_round(build, server, launcher, content_files, shown):
    """CPU seconds (launcher.exe, wineserver) and wall seconds of one install from a fresh
    folder, the window shown or hidden to the tray meanwhile."""
    launcher.prepare()
    launcher.start()
    idle_bench.wait_quiet(server)
    server_pid = kit._wine_server_pid()
    if server_pid is None:
        raise kit.Failure("no wineserver for the prefix")
    pid = idle_bench.find_windows_process("launcher.exe")
    own0, wine0, start = idle_bench.cpu_seconds(pid), idle_bench.cpu_seconds(server_pid), \
        time.monotonic()
    request_install(build, launcher)
    if not shown and build.drive("post", HIDE_TO_TRAY) != 0:
        raise kit.Failure("could not hide the main window")
    if build.drive("wait-state", IDLE_STATE, 600000, timeout_s=620) != 0:
        raise kit.Failure("the install never came to rest")
    own = idle_bench.cpu_seconds(pid) - own0
    wineserver = idle_bench.cpu_seconds(server_pid) - wine0
    wall = time.monotonic() - start
    installed = kit.list_files(launcher.game_dir, skip_top=("save",))
    missing = sorted(set(content_files) - set(installed))
    if missing:
        raise kit.Failure(f"the install left out {missing[:3]}")
    code = launcher.exit()
    if code != 0:
        raise kit.Failure(f"launcher.exe ended with {code}")
    return own, wineserver, wall


def download_rounds(build, server, launcher, content, runs, mib):
    cache = os.path.join(os.environ.get("TVL_BENCH_WORK", os.path.dirname(content.folder)),
                         f"mainwindow-content-{mib}mib")
    make_big_version(build, cache, mib)
    # The server serves nothing outside its folder, so the cached files are linked in (hard
    # links: the cache and the run's folder share one file system), copied where they cannot be.
    served = os.path.join(content.serve, BIG_FOLDER)
    if not os.path.isdir(served):
        shutil.copytree(cache, served, copy_function=link_or_copy)
    content_files = kit.list_files(cache)
    serve_big(server)
    shown, hidden = [], []
    for number in range(runs):
        for side, values in ((True, shown), (False, hidden)):
            own, wineserver, wall = download_round(build, server, launcher, content_files, side)
            values.append(own + wineserver)
            print(f"  download round {number + 1} {'shown' if side else 'hidden'}: launcher.exe "
                  f"{own:.2f} s + wineserver {wineserver:.2f} s CPU in {wall:.1f} s",
                  file=sys.stderr)
    ratio = statistics.median(shown) / statistics.median(hidden)
    print(f"mainwindow-download ({mib} MiB, {runs} rounds each): shown "
          f"{window_bench.describe(shown)} s CPU, hidden {window_bench.describe(hidden)} s CPU "
          f"(launcher.exe + wineserver), ratio {ratio:.2f} (goal <= {DOWNLOAD_GOAL_RATIO:.2f}: "
          f"{'met' if ratio <= DOWNLOAD_GOAL_RATIO else 'NOT met'})", flush=True)


# ---------------------------------------------------------------------------------------------

def main(argv):
    root, build_dir, work = argv[1], argv[2], argv[3]
    runs = int(os.environ.get("TVL_BENCH_RUNS", "7"))
    idle_runs = int(os.environ.get("TVL_BENCH_IDLE_RUNS", "2"))
    seconds = float(os.environ.get("TVL_IDLE_SECONDS", "60"))
    download_runs = int(os.environ.get("TVL_BENCH_DOWNLOAD_RUNS", "3"))
    mib = int(os.environ.get("TVL_BENCH_DOWNLOAD_MIB", "1024"))
    only = set(os.environ.get("TVL_BENCH_PARTS", "start idle download").split())
    build = kit.Build(root, build_dir)
    content = kit.Content(build, os.path.join(work, "content"))
    content.make()
    session = kit.Session(build, content, work)
    server, launcher = session.server, session.launcher
    try:
        server.serve(kit.VERSION_1)
        # The first idle round installs the game, which the start rounds then find.
        idle = [idle_round(build, server, launcher, seconds, True, 0)] if idle_runs else []
        if "start" in only:
            if not idle:
                idle_bench.round_of(build, server, launcher, 1, True)
            start_rounds(build, launcher, work, runs)
        if "idle" in only and idle:
            for number in range(1, idle_runs):
                idle.append(idle_round(build, server, launcher, seconds, False, number))
            idle_report(idle, seconds)
        if "download" in only:
            download_rounds(build, server, launcher, content, download_runs, mib)
    except (kit.Failure, subprocess.SubprocessError, OSError) as e:
        print(f"mainwindow: {e}", file=sys.stderr)
        return 1
    finally:
        session.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
