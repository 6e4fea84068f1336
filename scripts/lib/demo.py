"""The launcher's main job, shown end to end (run by scripts/demo inside a Wine session).

Serves the demo game's version 1, starts launcher.exe, has the driver ask for install and play,
waits for the fake game to log its command line, prints what was installed and saves
a screenshot; then serves version 2 and asks again, so that the launcher updates by patches, and
shows from the server's request log that the patches were used. Then the server offers version 3
for pre-download from its own CDN path; the stand-in's pre-download click starts it; version 3
is released and the install-and-play request updates to it from the pre-downloaded files, with
no version-3 file or patch fetched from the game CDN. Last, the server offers a new launcher.exe
and forces its update: the replacement copy launcher_temp.exe replaces the executable, restarts
the launcher and is gone afterwards. Exits non-zero on any failure.

    demo.py ROOT BUILD_DIR
"""

import os
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_kit as kit  # noqa: E402


def screenshot(path):
    if subprocess.run(["import", "-window", "root", path], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        raise kit.Failure(f"no screenshot {path}")


def content_requests(records):
    return [r for r in records if "/cdn/" in r["path"]]


def wire_short(path):
    """A CDN path as it went over the wire, without the version folder:
    /cdn/v2/patchs/x -> patchs/x."""
    parts = path.split("/", 3)
    return parts[3] if len(parts) > 3 else path


def short(path):
    """wire_short decoded, as the server reads it: the name of the file in the content."""
    return urllib.parse.unquote(wire_short(path))


def show_install(content, launcher, records, seconds):
    files = content.files(kit.VERSION_1)
    print(f"Installed version {kit.VERSION_1} into {launcher.game_dir}")
    total = 0
    for rel, (md5, size) in sorted(files.items()):
        total += size
        print(f"  {size:>10,}  {md5}  {rel}")
    fetched = [r for r in content_requests(records)
               if r["method"] == "GET" and r["status"] in (200, 206)]
    print(f"  {len(files)} files, {total:,} bytes ({kit.human(total)}); "
          f"{sum(r['bytes'] or 0 for r in fetched):,} bytes fetched in {len(fetched)} requests; "
          f"{seconds:.2f} s from the request to the running game")
    order = []
    for r in records:
        name = "directory service" if "get/urls" in r["path"] else wire_short(r["path"])
        if not order or order[-1] != name:
            order.append(name)
    print("  requests in order: " + ", ".join(order[:6]) + (", ..." if len(order) > 6 else ""))


def show_update(content, launcher, records, seconds):
    patches = content.patches()
    new_files = content.files(kit.VERSION_2)
    old_files = content.files(kit.VERSION_1)
    print(f"Updated to version {kit.VERSION_2} in {seconds:.2f} s (request to running game)")
    # The patch probe asks for the first byte of the executable's patch.
    probes = [r for r in content_requests(records) if r.get("range") == "bytes=0-0"]
    fetched = {short(r["path"]): r for r in content_requests(records)
               if r["method"] == "GET" and r["status"] in (200, 206) and r not in probes}
    for r in probes:
        print(f"  patch probe: {short(r['path'])} answered {r['status']}")
    patch_bytes = whole_bytes = 0
    for target, size in sorted(patches.items()):
        name = f"patchs/{kit.VERSION_1}/{target}{kit.PATCH_SUFFIX}"
        if name not in fetched:
            raise kit.Failure(f"the patch of {target} was not fetched")
        if target in fetched:
            raise kit.Failure(f"{target} was fetched whole although its patch was there")
        patch_bytes += fetched[name]["bytes"] or 0
        print(f"  patched  {target}: patch of {size:,} bytes instead of "
              f"{new_files[target][1]:,} bytes")
    for rel, (md5, size) in sorted(new_files.items()):
        if rel in patches or rel == kit.MAP_NAME:
            continue
        if rel in fetched:
            whole_bytes += fetched[rel]["bytes"] or 0
            print(f"  fetched  {rel}: {size:,} bytes (new)")
        elif rel in old_files and old_files[rel][0] == md5:
            print(f"  kept     {rel} (unchanged)")
    left = sorted(set(old_files) - set(new_files))
    for rel in left:
        print(f"  left     {rel} (no longer listed; an update leaves it alone)")
    print(f"  {patch_bytes + whole_bytes:,} bytes fetched for "
          f"{sum(s for r, (m, s) in new_files.items() if r != kit.MAP_NAME):,} bytes of game; "
          f"patch files removed from the update folder")


# ---------------------------------------------------------------------------------------------
# Pre-download of version 3, then the update to it from the pre-downloaded files

# The stand-in main window's pre-download click (StandInMainWindow::kStartPreDownloadMessage).
START_PRE_DOWNLOAD = 0x8000 + 0x7E6


def pre_download_folder(launcher, version):
    return os.path.join(launcher.run, "update", "predownload", version)


def wait_for_pre_download(launcher, version, timeout_s=60):
    """Waits until the version folder's map is complete (renamed when the last file arrived)."""
    folder = pre_download_folder(launcher, version)
    done = os.path.join(folder, "predownload_version_map.txt")
    unfinished = os.path.join(folder, "tmp_predownload_version_map.txt")
    deadline = time.monotonic() + timeout_s
    while not (os.path.isfile(done) and not os.path.exists(unfinished)):
        if time.monotonic() > deadline:
            raise kit.Failure(f"the pre-download of {version} did not finish")
        if launcher.proc.poll() is not None:
            raise kit.Failure("launcher.exe ended during the pre-download")
        time.sleep(0.05)


def pre_download(content, server, launcher):
    """Offers version 3 for pre-download, clicks for it and shows what was stored."""
    previous, version = kit.VERSION_2, kit.VERSION_3
    server.offer_pre_download(previous, version)
    pre_base = "/cdn-pre/" + content.url_folder(version) + "/"
    since = server.last_seq()
    clicked = time.monotonic()
    if launcher.build.drive("post", START_PRE_DOWNLOAD) != 0:
        raise kit.Failure("could not post the pre-download click")
    wait_for_pre_download(launcher, version)
    seconds = time.monotonic() - clicked
    records = server.records(since)
    if not any("pre_download" in r["path"] for r in records):
        raise kit.Failure("the launcher never asked the directory service for the pre-download")
    game_cdn = [r for r in records if r["path"].startswith("/cdn/")]
    if game_cdn:
        raise kit.Failure("the pre-download fetched from the game CDN: " + game_cdn[0]["path"])
    fetched = [r for r in records if r["path"].startswith(pre_base) and r["method"] == "GET"
               and r["status"] in (200, 206) and r.get("range") != "bytes=0-0"]
    new_files = content.files(version)
    old_files = content.files(previous)
    patches = content.patches_to(version, previous)
    # The launcher stores each fetched file or patch under its digest.
    stored = kit.list_files(pre_download_folder(launcher, version))
    print(f"Pre-downloaded version {version} while {previous} is installed, in {seconds:.2f} s "
          f"(the stand-in's pre-download click to the complete map)")
    print(f"  from the pre-download CDN {pre_base}: "
          + ", ".join(r["path"][len(pre_base):] for r in fetched))
    for rel, (md5, size) in sorted(new_files.items()):
        if rel == kit.MAP_NAME or (rel in old_files and old_files[rel][0] == md5):
            continue
        what, digest, length = (("patch", *patches[rel]) if rel in patches
                                else ("whole file", md5, size))
        if digest not in stored:
            raise kit.Failure(f"the {what} of {rel} ({digest}) was not stored")
        print(f"  stored   {digest}  {length:>10,}  {what} of {rel}")
    print(f"  and predownload_version_map.txt in update/predownload/{version}/; "
          f"nothing fetched from the game CDN")
    return stored


def update_from_pre_download(content, server, launcher, stored):
    """Releases version 3 and updates to it; no version-3 file or patch may come from the game
    CDN. The launcher still asks for the map, the patch list and the one-byte patch probe."""
    previous, version = kit.VERSION_2, kit.VERSION_3
    server.serve(version)
    cdn = "/cdn/" + content.url_folder(version) + "/"
    since = server.last_seq()
    posted = launcher.request_install_and_play()
    command_line = launcher.wait_for_game(content.map_md5(version))
    seconds = time.monotonic() - posted
    expected = {}
    for v in (kit.VERSION_1, previous, version):
        expected.update({rel: md5 for rel, (md5, size) in content.files(v).items()})
    left_map = f"left in update/: predownload/{version}/predownload_version_map.txt"
    problems = [p for p in kit.check_installed(launcher, expected) if p != left_map]
    if problems:
        raise kit.Failure("after the update from the pre-download: " + "; ".join(problems))
    records = server.records(since)
    allowed = {kit.MAP_NAME, f"patchs/{previous}/patch_list.txt"}
    asked = []
    for r in records:
        if r["path"].startswith("/cdn-pre/"):
            raise kit.Failure(f"the update fetched from the pre-download CDN: {r['path']}")
        if not r["path"].startswith(cdn):
            continue
        name = r["path"][len(cdn):]
        probe = r.get("range") == "bytes=0-0" and name.endswith(kit.PATCH_SUFFIX)
        if name not in allowed and not probe:
            raise kit.Failure(f"the update fetched {name} from the game CDN")
        name += " (1-byte patch probe)" if probe else ""
        if name not in asked:
            asked.append(name)
    left = set(kit.list_files(pre_download_folder(launcher, version)))
    if left - {"predownload_version_map.txt"}:
        raise kit.Failure("pre-downloaded files not taken over: "
                          + ", ".join(sorted(left - {"predownload_version_map.txt"})))
    print(f"Released version {version}: updated to it in {seconds:.2f} s (request to running game)")
    print(f"  from the game CDN {cdn}: " + ", ".join(asked) + "; no file or patch")
    print(f"  taken over from update/predownload/{version}/: {len(stored) - 1} stored files "
          f"(patches applied), none left")
    return command_line


# ---------------------------------------------------------------------------------------------
# The launcher's self-update

REPLACEMENT_COPY = kit.REPLACEMENT_COPY


def self_update(build, content, server, launcher):
    """Offers the new launcher.exe with a forced update and asks for the launcher check; follows
    the replacement copy until the restarted launcher's window is back and the copy is gone."""
    exe = os.path.join(launcher.run, "launcher.exe")
    copy = os.path.join(launcher.run, REPLACEMENT_COPY)
    old_md5 = kit.md5_file(exe)
    new_md5 = kit.make_new_launcher(build, content)
    server.offer_launcher(kit.VERSION_3, kit.LAUNCHER_FOLDER, force=True)
    since = server.last_seq()
    asked = time.monotonic()
    if build.drive("post", kit.SHOW_MAIN_WINDOW, 2, 0) != 0:
        raise kit.Failure("could not ask for the launcher check")
    print(f"Launcher self-update: the server offers launcher.exe {new_md5} "
          f"(running: {old_md5}), update forced")
    # A forced update still tells the player before the launcher restarts: press the box's
    # confirm button as a player would.
    deadline = time.monotonic() + 60
    while launcher.proc.poll() is None:
        if build.drive("ui-click", "btn_yes", "MsgBox", timeout_s=20) == 0:
            print("  the update notice was confirmed in its message box")
            break
        if time.monotonic() > deadline:
            raise kit.Failure("the update notice never showed")
        time.sleep(0.2)
    seen_copy = None
    while launcher.proc.poll() is None:
        if seen_copy is None and os.path.isfile(copy):
            seen_copy = time.monotonic() - asked
        if time.monotonic() > deadline:
            raise kit.Failure("the launcher did not end for its update")
        time.sleep(0.02)
    fetched = {}
    for r in server.records(since):
        if f"/cdn/{kit.LAUNCHER_FOLDER}/" in r["path"] and r["status"] in (200, 206):
            name = r["path"].rsplit("/", 1)[-1]
            fetched[name] = fetched.get(name, 0) + (r["bytes"] or 0)
    if "launcher.exe" not in fetched:
        raise kit.Failure("the new launcher.exe was never fetched")
    print("  fetched from /cdn/" + kit.LAUNCHER_FOLDER + "/: "
          + ", ".join(f"{name} ({size:,} bytes)" for name, size in fetched.items()))
    if launcher.proc.returncode != 0:
        raise kit.Failure(f"launcher.exe ended with {launcher.proc.returncode} for its update")
    print(f"  launcher.exe ended (status 0) {time.monotonic() - asked:.2f} s after the request")
    # The copy starts before the launcher ends; it waits for the end, then copies.
    while seen_copy is None:
        if os.path.isfile(copy):
            seen_copy = time.monotonic() - asked
        elif time.monotonic() > deadline:
            raise kit.Failure(f"{REPLACEMENT_COPY} never appeared")
        time.sleep(0.02)
    print(f"  {REPLACEMENT_COPY} appeared {seen_copy:.2f} s after the request")
    if build.drive("wait-window", 60000) != 0:
        raise kit.Failure("the launcher did not come back after its update")
    md5 = kit.md5_file(exe)
    if md5 != new_md5:
        raise kit.Failure(f"launcher.exe is {md5} after the update, not {new_md5}")
    print(f"  launcher.exe replaced: now {md5}; the restarted launcher's main window is back "
          f"{time.monotonic() - asked:.2f} s after the request")
    deadline = time.monotonic() + 30
    while os.path.exists(copy):
        if time.monotonic() > deadline:
            raise kit.Failure(f"{REPLACEMENT_COPY} is still there after the restart")
        time.sleep(0.05)
    print(f"  {REPLACEMENT_COPY} gone {time.monotonic() - asked:.2f} s after the request")
    # The restarted launcher runs its own check first; its temporary map is there until the
    # check is over, so the folder is looked at only once the flow is at rest.
    if build.drive("wait-state", kit.IDLE_STATE, 60000) != 0:
        raise kit.Failure("the restarted launcher's check never came to rest")
    print(f"  the restarted launcher is at rest {time.monotonic() - asked:.2f} s after the request")
    # The copy wrote the new executable beside the old one and moved it over; the update
    # folder's copy is spent and deleted.
    stray = [rel for rel in kit.list_files(launcher.run, skip_top=(kit.GAME_FOLDER,))
             if os.path.basename(rel) in kit.STRAY_NAMES
             or rel.endswith(kit.STRAY_SUFFIXES) or rel == "update/launcher.exe"]
    if stray:
        raise kit.Failure("left after the self-update: " + ", ".join(stray))


def exit_restarted(build):
    """Asks the restarted launcher (not a child of this script) to end."""
    if build.drive("post", kit.EXIT_LAUNCHER) != 0:
        raise kit.Failure("could not ask the restarted launcher to exit")
    if build.drive("wait-gone", 30000) != 0:
        raise kit.Failure("the restarted launcher's main window did not close")


def main(argv):
    root, build_dir = argv[1], argv[2]
    build = kit.Build(root, build_dir)
    work = os.path.join(build_dir, "demo")
    out = os.path.join(root, "out")
    os.makedirs(out, exist_ok=True)
    content = kit.Content(build, os.path.join(work, "content"))
    if content.make():
        print(f"made the demo content in {content.serve}")
    session = kit.Session(build, content, work)
    server, launcher = session.server, session.launcher
    try:
        print(f"development server at {server.base}, request log {server.log_path}")
        server.serve(kit.VERSION_1)
        launcher.prepare()
        launcher.start()
        launcher.wait_for_trace("MainWindow/500 ms tick")  # painted and ticking
        shot = os.path.join(out, "demo.png")
        screenshot(shot)

        # Fresh install, then play.
        since = server.last_seq()
        posted = launcher.request_install_and_play()
        command_line = launcher.wait_for_game(content.map_md5(kit.VERSION_1))
        seconds = time.monotonic() - posted
        problems = kit.check_installed(
            launcher, {rel: md5 for rel, (md5, size) in content.files(kit.VERSION_1).items()})
        if problems:
            raise kit.Failure("after the install: " + "; ".join(problems))
        print()
        show_install(content, launcher, server.records(since), seconds)
        print(f"  the game runs: {command_line}")
        launcher.close_game()

        # Version 2 on the server: the same request updates by patches.
        server.serve(kit.VERSION_2)
        since = server.last_seq()
        posted = launcher.request_install_and_play()
        command_line = launcher.wait_for_game(content.map_md5(kit.VERSION_2))
        seconds = time.monotonic() - posted
        expected = {rel: md5 for rel, (md5, size) in content.files(kit.VERSION_1).items()}
        expected.update({rel: md5 for rel, (md5, size) in content.files(kit.VERSION_2).items()})
        problems = kit.check_installed(launcher, expected)
        if problems:
            raise kit.Failure("after the update: " + "; ".join(problems))
        print()
        show_update(content, launcher, server.records(since), seconds)
        print(f"  the game runs: {command_line}")
        launcher.close_game()

        # Version 3 offered for pre-download, fetched beside the idle launcher, then released.
        print()
        stored = pre_download(content, server, launcher)
        print()
        command_line = update_from_pre_download(content, server, launcher, stored)
        print(f"  the game runs: {command_line}")
        launcher.close_game()

        # A new launcher.exe, its update forced.
        print()
        self_update(build, content, server, launcher)
        exit_restarted(build)
        print()
        print(f"screenshot of the main window: {shot}")
        print("the restarted launcher ended when asked")
        return 0
    except (kit.Failure, subprocess.SubprocessError, OSError) as e:
        print(f"demo: {e}", file=sys.stderr)
        return 1
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
