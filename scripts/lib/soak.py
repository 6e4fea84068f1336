"""Kills the launcher at random moments of installs and patch updates, N times (run by
scripts/soak inside a Wine session).

Every run starts from an empty run folder with version 1 served. Install: launcher.exe is
started and its game button clicked (DOWNLOAD installs and plays; after an end, the interrupted
download continues by itself or by CONTINUE), then ended at once (with the game, when it already runs)
at a random moment, one to three times; then it is started once more and left to finish. The
game folder must then hold exactly version 1 and its map, with nothing unfinished left behind.
Update: version 2 is served (reached by patches) and the same is done again; the game folder
must then hold version 2, its map, and the version 1 file that version 2 no longer lists (an
update leaves such files alone). Half of the runs slow the largest file and the patches
down, so that kills also fall into transfers. A kill comes at a random time between the request
and a little past the time a clean run takes (measured first), or just after a randomly chosen
step has shown on disk (fetching, placing the first new file, committing the map, starting the
game). A kill that interrupts Wine while it starts a process leaves a process behind that never
runs and holds the game's executable; Wine is then restarted, as the machine would be after
such a crash.

Self-update: then a new launcher.exe is offered with a forced update, and launcher.exe is started
(its update notice confirmed by its button whenever it shows) and ended together with its replacement copy (and a launcher the copy restarted) at a random
moment of the self-update, one to two times: a random time, or just after a step has shown
(fetching the new executable, the copy started, the new executable written beside the old one,
moved over it, the launcher restarted). After each end one start of launcher.exe must show a
working launcher within 10 s; the update must then complete: the new launcher.exe in place and at
rest (its game button enabled), the copy gone, nothing of the replacement left behind; the tray
menu's "Exit" ends it.

    soak.py ROOT BUILD_DIR [RUNS] [--seed SEED]

Prints one line per run and "N runs, K ended correct"; exits non-zero unless every run ended
correct. The run folders of incorrect runs are kept under BUILD_DIR/soak/failed/.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_kit as kit  # noqa: E402

# The transfers that slow runs slow down (bytes per second): the largest file, and the patches.
SLOW_FILE = "Data/assets.pak"
SLOW_FILE_RATE = 4 * 1024 * 1024
SLOW_PATCH_RATE = 16 * 1024

# The most a start of launcher.exe may take to show a window after a self-update was ended.
WINDOW_DUE_S = 10.0
LAUNCHER_PROCESSES = ("launcher.exe", kit.REPLACEMENT_COPY)


def where(launcher):
    """Where the pipeline was when it was ended, from what it left on disk."""
    if launcher.game_log.has("ready"):
        return "game running"
    update = os.path.join(launcher.run, "update")
    if os.path.exists(os.path.join(update, "apply_list.txt")):
        return "applying"
    left = kit.list_files(update)
    if any(rel.endswith(".cfg") for rel in left):
        return "fetching"
    if left:
        return "fetched, not all placed"
    if os.path.exists(os.path.join(launcher.game_dir, "tmp_version_map.txt")):
        return "checking"
    return "starting"


class Soak:
    def __init__(self, build, work, output):
        self.build = build
        self.work = work
        self.output = output
        self.content = kit.Content(build, os.path.join(work, "content"))
        self.content.make()
        self.server = kit.Server(build, self.content, work)
        self.launcher = kit.Launcher(build, os.path.join(work, "run"), self.server, output)
        v1 = {rel: md5 for rel, (md5, size) in self.content.files(kit.VERSION_1).items()}
        v2 = dict(v1)
        v2.update({rel: md5 for rel, (md5, size) in self.content.files(kit.VERSION_2).items()})
        self.expected = {kit.VERSION_1: v1, kit.VERSION_2: v2}
        self.clean_s = {}
        self.wine_restarts = 0

    def stop(self):
        self.launcher.kill_game()
        self.launcher.kill()
        self.server.stop()

    def finish(self, version):
        """Starts the launcher, lets it install or update and start the game, then ends both
        normally. Returns the seconds from the request to the running game."""
        launcher = self.launcher
        launcher.start()
        posted = launcher.request_install_and_play()
        launcher.wait_for_game(self.content.map_md5(version))
        seconds = time.monotonic() - posted
        launcher.close_game()
        status = launcher.exit()
        if status != 0:
            raise kit.Failure(f"launcher.exe ended with {status}")
        return seconds

    def calibrate(self):
        """One run without kills: how long a clean install and a clean update take."""
        self.server.faults([])
        self.server.serve(kit.VERSION_1)
        self.launcher.prepare()
        self.clean_s[kit.VERSION_1] = self.finish(kit.VERSION_1)
        problems = kit.check_installed(self.launcher, self.expected[kit.VERSION_1])
        self.server.serve(kit.VERSION_2)
        self.clean_s[kit.VERSION_2] = self.finish(kit.VERSION_2)
        problems += kit.check_installed(self.launcher, self.expected[kit.VERSION_2])
        if problems:
            raise kit.Failure("the run without kills ended incorrect: " + "; ".join(problems))
        new_md5 = self.offer_new_launcher("calibrate")
        started = time.monotonic()
        self.self_update_completes(new_md5)
        self.clean_s["self-update"] = time.monotonic() - started

    def first_new_file(self, version):
        """The first path the apply puts in place that the game folder did not have before."""
        before = self.expected[kit.VERSION_1] if version == kit.VERSION_2 else {}
        return min(rel for rel in self.expected[version]
                   if rel not in before and rel != kit.MAP_NAME)

    def moments(self, version):
        """Moments to end the launcher at: a name, what has to be on disk first (None: only
        the time counts), and the most time to add after it."""
        launcher = self.launcher
        update = os.path.join(launcher.run, "update")
        placed = os.path.join(launcher.game_dir, *self.first_new_file(version).split("/"))
        game_map = os.path.join(launcher.game_dir, kit.MAP_NAME)
        new_map = self.content.map_md5(version)

        def committed():
            try:
                return kit.md5_file(game_map) == new_map
            except OSError:
                return False

        return [
            ("any time", None, 0.0),
            ("fetching", lambda: bool(kit.list_files(update)), 0.3),
            ("placing", lambda: os.path.exists(placed), 0.05),
            ("map committed", committed, 0.02),
            ("starting the game", lambda: launcher.game_log.value("start") is not None, 0.05),
        ]

    def killed_pass(self, rng, version, span_s):
        """Starts the launcher, asks for install and play, and ends it (and the game) at a
        random moment: a random time after the request, or soon after a random step has
        begun (or, when the step never shows, a little past the time of a clean run). Returns a note of when and where."""
        launcher = self.launcher
        name, ready, jitter = rng.choice(self.moments(version))
        launcher.start()
        posted = launcher.request_install_and_play()
        if ready is None:
            end = posted + rng.uniform(0.0, span_s)
        else:
            give_up = posted + span_s + 2.0
            while not ready() and time.monotonic() < give_up:
                time.sleep(0.002)
            end = time.monotonic() + rng.uniform(0.0, jitter)
        time.sleep(max(0.0, end - time.monotonic()))
        launcher.kill()
        seconds = time.monotonic() - posted
        launcher.kill_game()
        note = f"{seconds:.2f}s ({name}: {where(launcher)})"
        return note + self.settle()

    def settle(self):
        """Waits until Wine has let go of the dead processes' files. A process start that the
        kill interrupted leaves Wine with a process that never runs and never ends, holding the
        game's executable open (a real system has no such thing); Wine is then restarted, as
        the machine would be."""
        deadline = time.monotonic() + 3.0
        held = kit.files_held_by_wine(self.launcher.run)
        while held and time.monotonic() < deadline:
            time.sleep(0.05)
            held = kit.files_held_by_wine(self.launcher.run)
        if not held:
            return ""
        kit.restart_wine()
        self.wine_restarts += 1
        return f" [Wine restarted: it held {', '.join(held)}]"

    # -----------------------------------------------------------------------------------------
    # The self-update

    def offer_new_launcher(self, tag):
        """Serves a new launcher.exe (its digest made unique by `tag`) with a forced update."""
        new_md5 = kit.make_new_launcher(self.build, self.content, tag)
        self.server.offer_launcher(kit.VERSION_2, kit.LAUNCHER_FOLDER, force=True)
        return new_md5

    def end_launchers(self):
        """Ends launcher.exe, its replacement copy and any launcher the copy started, at once."""
        self.build.drive("end-process", *LAUNCHER_PROCESSES)
        self.launcher.kill()

    def self_update_completes(self, new_md5):
        """One start of launcher.exe shows a window within WINDOW_DUE_S; the forced self-update
        then completes: the new launcher.exe is in place, restarted and at rest, its copy gone,
        nothing of the replacement left. The launcher is then asked to exit."""
        launcher = self.launcher
        exe = os.path.join(launcher.run, "launcher.exe")
        copy = os.path.join(launcher.run, kit.REPLACEMENT_COPY)
        started = time.monotonic()
        with kit.NoticeConfirmer(self.build):
            launcher.start()
            shown = time.monotonic() - started
            if shown > WINDOW_DUE_S:
                raise kit.Failure(f"the launcher's window took {shown:.1f} s after the start")
            deadline = time.monotonic() + 120
            while True:
                try:
                    if kit.md5_file(exe) == new_md5:
                        break
                except OSError:
                    pass
                if time.monotonic() > deadline:
                    raise kit.Failure("the self-update did not complete")
                time.sleep(0.05)
        if self.build.drive("wait-window", 60000) != 0:
            raise kit.Failure("no launcher came back after the self-update")
        launcher.ui.wait_at_rest("the updated launcher at rest", timeout_s=60)
        while os.path.exists(copy):
            if time.monotonic() > deadline:
                raise kit.Failure(f"{kit.REPLACEMENT_COPY} is still there after the update")
            time.sleep(0.05)
        left = [rel for rel in kit.list_files(launcher.run, skip_top=(kit.GAME_FOLDER,))
                if rel.endswith(kit.STRAY_SUFFIXES) or rel == "update/launcher.exe"]
        if left:
            raise kit.Failure("left after the self-update: " + ", ".join(left))
        # The restarted launcher is not this script's child: the tray menu's "Exit" ends it.
        launcher.exit_by_tray()
        self.end_launchers()

    def self_update_moments(self, new_md5):
        run = self.launcher.run
        exe = os.path.join(run, "launcher.exe")

        def moved():
            try:
                return kit.md5_file(exe) == new_md5
            except OSError:
                return False

        return [
            ("any time", None, 0.0),
            ("fetching", lambda: bool(kit.list_files(os.path.join(run, "update"))), 0.2),
            ("copy started", lambda: os.path.exists(os.path.join(run, kit.REPLACEMENT_COPY)),
             0.3),
            ("written beside", lambda: os.path.exists(exe + ".tvl-tmp"), 0.05),
            ("moved", moved, 0.05),
            ("restarted", lambda: moved() and self.build.drive("wait-window", 0) == 0, 0.3),
        ]

    def killed_self_update(self, rng, new_md5, span_s):
        """Starts launcher.exe (its own check finds the new executable and the forced update
        restarts it) and ends every launcher process at a random moment."""
        name, ready, jitter = rng.choice(self.self_update_moments(new_md5))
        started = time.monotonic()
        with kit.NoticeConfirmer(self.build):
            self.launcher.start()
            if ready is None:
                end = started + rng.uniform(0.0, span_s)
            else:
                give_up = started + span_s + 2.0
                while not ready() and time.monotonic() < give_up:
                    time.sleep(0.002)
                end = time.monotonic() + rng.uniform(0.0, jitter)
            time.sleep(max(0.0, end - time.monotonic()))
            self.end_launchers()
        return f"{time.monotonic() - started:.2f}s ({name})" + self.settle()

    def self_update_pass(self, rng, number):
        """The self-update ended one to two times, then completed. Returns (note, problems)."""
        new_md5 = self.offer_new_launcher(f"soak-{number}")
        span = self.clean_s["self-update"] * 1.1 + 0.1
        kills = [self.killed_self_update(rng, new_md5, span) for _ in range(rng.randint(1, 2))]
        note = "self-update killed at " + ", ".join(kills)
        try:
            self.self_update_completes(new_md5)
        except kit.Failure as e:
            self.end_launchers()
            return note, [f"self-update: {e}"]
        return note, []

    def run(self, rng, number):
        """One soak run. Returns (correct, notes, problems)."""
        slow = rng.random() < 0.5
        self.server.faults([{"path": "*/" + SLOW_FILE, "rate": SLOW_FILE_RATE},
                            {"path": "*" + kit.PATCH_SUFFIX, "rate": SLOW_PATCH_RATE}]
                           if slow else [])
        self.server.serve(kit.VERSION_1)
        self.launcher.prepare()
        notes, problems = [], []
        for version, label in ((kit.VERSION_1, "install"), (kit.VERSION_2, "update")):
            if version == kit.VERSION_2:
                self.server.serve(kit.VERSION_2)
            span = self.clean_s[version] * 1.1 + 0.1
            if slow and version == kit.VERSION_1:
                span += self.content.files(version)[SLOW_FILE][1] / SLOW_FILE_RATE
            elif slow:
                span += sum(self.content.patches().values()) / SLOW_PATCH_RATE
            kills = [self.killed_pass(rng, version, span) for _ in range(rng.randint(1, 3))]
            notes.append(f"{label}{' (slow)' if slow else ''} "
                         f"killed at {', '.join(kills)}")
            try:
                self.finish(version)
            except kit.Failure as e:
                problems.append(f"{label}: {e}")
                self.launcher.kill_game()
                self.launcher.kill()
            problems += [f"{label}: {p}" for p in
                         kit.check_installed(self.launcher, self.expected[version])]
            if problems:
                break
        if not problems:
            note, problems = self.self_update_pass(rng, number)
            notes.append(note)
        return not problems, notes, problems


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("build_dir")
    parser.add_argument("runs", nargs="?", type=int, default=50)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args(argv[1:])
    seed = args.seed if args.seed is not None else int(time.time())
    build = kit.Build(args.root, args.build_dir)
    work = os.path.join(args.build_dir, "soak")
    failed_dir = os.path.join(work, "failed")
    shutil.rmtree(failed_dir, ignore_errors=True)
    output = open(os.path.join(work, "launcher.out"), "wb")
    soak = None
    correct = 0
    try:
        soak = Soak(build, work, output)
        soak.calibrate()
        print(f"soak: {args.runs} runs, seed {seed}; a clean install takes "
              f"{soak.clean_s[kit.VERSION_1]:.2f} s, a clean update "
              f"{soak.clean_s[kit.VERSION_2]:.2f} s, a clean self-update "
              f"{soak.clean_s['self-update']:.2f} s", flush=True)
        for number in range(1, args.runs + 1):
            rng = random.Random(seed * 1000 + number)
            started = time.monotonic()
            try:
                ok, notes, problems = soak.run(rng, number)
            except (kit.Failure, subprocess.SubprocessError, OSError) as e:
                ok, notes, problems = False, [], [str(e)]
                soak.launcher.kill_game()
                soak.launcher.kill()
            correct += ok
            print(f"run {number:>3}: {'correct  ' if ok else 'INCORRECT'} "
                  f"{time.monotonic() - started:5.1f}s  {'; '.join(notes)}", flush=True)
            for problem in problems:
                print(f"           {problem}", flush=True)
            if not ok:
                kept = os.path.join(failed_dir, f"run-{number}")
                shutil.copytree(soak.launcher.run, kept, symlinks=True)
                shutil.copy2(soak.server.log_path, kept + "-requests.jsonl")
    except (kit.Failure, subprocess.SubprocessError, OSError) as e:
        print(f"soak: {e}", file=sys.stderr)
        return 1
    finally:
        if soak:
            soak.stop()
        output.close()
    if soak and soak.wine_restarts:
        print(f"(Wine was restarted {soak.wine_restarts} times after a kill during a process "
              f"start)")
    print(f"{args.runs} runs, {correct} ended correct")
    return 0 if correct == args.runs else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
