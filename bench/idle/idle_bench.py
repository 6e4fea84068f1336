"""Idle cost of launcher.exe, with notepad.exe in the same prefix as the floor.

Each round, in a work folder of its own: launcher.exe starts with the demo game installed (the
first round installs it through the player's request and closes the game), and once the
development server has seen no request for a while the launcher is at rest in its idle state.
Over the measured span (60 s by default):
  - the CPU time of launcher.exe's process,
  - the wineserver's extra CPU: its CPU during the launcher's span minus its CPU over an equal
    span a few seconds after the launcher ended (only the prefix's own services running),
  - the private memory: the resident anonymous memory of the process at the span's end
    (/proc/<pid>/smaps_rollup "Anonymous"; Wine's own heaps and every Windows heap are there,
    files mapped from disk are not).
notepad.exe is measured the same way over an equal span. Every span must pass without a request
to the server (else the launcher was not at rest) and the launcher must exit cleanly when asked.
Prints minimum and median over the rounds, and whether the goals are met:
  CPU of launcher.exe plus the wineserver's extra <= 0.5 % of a core; private memory <= 30 MiB.

Runs inside a Wine session. Environment: TVL_BENCH_RUNS (rounds, default 2), TVL_IDLE_SECONDS
(span, default 60).
"""

import os
import statistics
import subprocess
import sys
import time

CPU_GOAL_PERCENT = 0.5
MEMORY_GOAL_MIB = 30.0
QUIET_SECONDS = 5.0


def cpu_seconds(pid):
    """User plus system CPU of a process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def anonymous_mib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Anonymous:"):
                return int(line.split()[1]) / 1024.0
    raise kit.Failure(f"no anonymous memory figure for process {pid}")


def find_windows_process(name, timeout_s=30):
    """The host process id of the prefix's process whose command line names `name`."""
    prefix = os.environ["WINEPREFIX"].encode()
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    argv = f.read().split(b"\0")
                if not argv or not argv[0].lower().endswith(name.lower().encode()):
                    continue
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if b"WINEPREFIX=" + prefix not in f.read().split(b"\0"):
                        continue
                return int(entry)
            except OSError:
                continue
        time.sleep(0.1)
    raise kit.Failure(f"no running {name} in the prefix")


def wait_quiet(server, quiet_s=QUIET_SECONDS, timeout_s=120):
    """Waits until the server has seen no request for `quiet_s`."""
    deadline = time.monotonic() + timeout_s
    last = server.last_seq()
    since = time.monotonic()
    while time.monotonic() - since < quiet_s:
        if time.monotonic() > deadline:
            raise kit.Failure("the launcher never came to rest (requests kept coming)")
        time.sleep(0.25)
        now = server.last_seq()
        if now != last:
            last, since = now, time.monotonic()


class Span:
    """CPU of a process and of the wineserver over one span, memory at its end."""

    def __init__(self, pid, server_pid, seconds):
        self.seconds = seconds
        own0 = cpu_seconds(pid) if pid else 0.0
        wine0 = cpu_seconds(server_pid)
        start = time.monotonic()
        time.sleep(seconds)
        self.wall = time.monotonic() - start
        self.own = (cpu_seconds(pid) - own0) if pid else 0.0
        self.wineserver = cpu_seconds(server_pid) - wine0
        self.memory = anonymous_mib(pid) if pid else 0.0

    def percent(self, cpu):
        return 100.0 * cpu / self.wall


def round_of(build, server, launcher, seconds, first):
    """One round: the launcher at rest, the empty prefix, notepad. Returns the figures."""
    if first:
        launcher.prepare()
        launcher.start()
        launcher.request_install_and_play()
        launcher.wait_for_game(launcher.server.content.map_md5(kit.VERSION_1))
        launcher.close_game()
    else:
        launcher.start()
    wait_quiet(server)
    server_pid = kit._wine_server_pid()
    if server_pid is None:
        raise kit.Failure("no wineserver for the prefix")
    pid = find_windows_process("launcher.exe")
    seen = server.last_seq()
    rest = Span(pid, server_pid, seconds)
    if server.last_seq() != seen:
        raise kit.Failure("the server saw requests while the launcher rested")
    code = launcher.exit()
    if code != 0:
        raise kit.Failure(f"launcher.exe ended with {code}")
    build.drive("wait-gone", 30000)
    # The wineserver's share of the launcher's end stays out of the baseline.
    time.sleep(QUIET_SECONDS)
    empty = Span(None, server_pid, seconds)

    notepad = subprocess.Popen(["wine", "notepad.exe"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        notepad_pid = find_windows_process("notepad.exe")
        time.sleep(QUIET_SECONDS)  # its window up and painted
        floor = Span(notepad_pid, server_pid, seconds)
    finally:
        notepad.kill()
        notepad.wait(timeout=30)
    # Until the wineserver has dropped it, notepad would count into the next span.
    time.sleep(QUIET_SECONDS)

    baseline = empty.percent(empty.wineserver)
    return {
        "launcher_cpu": rest.percent(rest.own),
        "launcher_wineserver": rest.percent(rest.wineserver) - baseline,
        "launcher_memory": rest.memory,
        "notepad_cpu": floor.percent(floor.own),
        "notepad_wineserver": floor.percent(floor.wineserver) - baseline,
        "notepad_memory": floor.memory,
        "wineserver_alone": baseline,
    }


def main(argv):
    root, build_dir, work = argv[1], argv[2], argv[3]
    runs = int(os.environ.get("TVL_BENCH_RUNS", "2"))
    seconds = float(os.environ.get("TVL_IDLE_SECONDS", "60"))
    build = kit.Build(root, build_dir)
    content = kit.Content(build, os.path.join(work, "content"))
    content.make()
    session = kit.Session(build, content, work)
    server, launcher = session.server, session.launcher
    rounds = []
    try:
        server.serve(kit.VERSION_1)
        for number in range(runs):
            figures = round_of(build, server, launcher, seconds, number == 0)
            rounds.append(figures)
            print(f"  round {number + 1}: launcher {figures['launcher_cpu']:.3f} % + wineserver "
                  f"{figures['launcher_wineserver']:.3f} %, {figures['launcher_memory']:.1f} MiB; "
                  f"notepad {figures['notepad_cpu']:.3f} % + wineserver "
                  f"{figures['notepad_wineserver']:.3f} %, {figures['notepad_memory']:.1f} MiB; "
                  f"wineserver alone {figures['wineserver_alone']:.3f} %", file=sys.stderr)
    except (kit.Failure, subprocess.SubprocessError, OSError) as e:
        print(f"idle: {e}", file=sys.stderr)
        return 1
    finally:
        session.close()

    def stats(key):
        values = [r[key] for r in rounds]
        return min(values), statistics.median(values)

    def total(prefix):
        values = [r[prefix + "_cpu"] + r[prefix + "_wineserver"] for r in rounds]
        return min(values), statistics.median(values)

    cpu_min, cpu_med = total("launcher")
    floor_min, floor_med = total("notepad")
    mem_min, mem_med = stats("launcher_memory")
    floor_mem_min, floor_mem_med = stats("notepad_memory")
    own_min, own_med = stats("launcher_cpu")
    srv_min, srv_med = stats("launcher_wineserver")
    cpu_met = cpu_med <= CPU_GOAL_PERCENT
    mem_met = mem_med <= MEMORY_GOAL_MIB
    print(f"idle-cpu ({len(rounds)} x {seconds:.0f} s): launcher.exe + wineserver extra "
          f"min {cpu_min:.3f} % median {cpu_med:.3f} % of a core (launcher.exe median "
          f"{own_med:.3f} %, wineserver extra median {srv_med:.3f} %), notepad floor min "
          f"{floor_min:.3f} % median {floor_med:.3f} % (goal <= {CPU_GOAL_PERCENT} %: "
          f"{'met' if cpu_met else 'NOT met'})")
    print(f"idle-memory: launcher.exe private min {mem_min:.1f} MiB median {mem_med:.1f} MiB, "
          f"notepad floor min {floor_mem_min:.1f} MiB median {floor_mem_med:.1f} MiB "
          f"(goal <= {MEMORY_GOAL_MIB:.0f} MiB: {'met' if mem_met else 'NOT met'})")
    return 0


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "scripts", "lib"))
import demo_kit as kit  # noqa: E402

if __name__ == "__main__":
    sys.exit(main(sys.argv))
