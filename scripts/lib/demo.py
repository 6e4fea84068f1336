"""The launcher's main job, shown end to end (run by scripts/demo inside a Wine session).

Serves the demo game's version 1, starts launcher.exe, has the driver ask for install and play,
waits for the fake game to log its command line, prints what was installed and saves
a screenshot; then serves version 2 and asks again, so that the launcher updates by patches, and
shows from the server's request log that the patches were used. Exits non-zero on any failure.

    demo.py ROOT BUILD_DIR
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_kit as kit  # noqa: E402


def screenshot(path):
    if subprocess.run(["import", "-window", "root", path], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        raise kit.Failure(f"no screenshot {path}")


def content_requests(records):
    return [r for r in records if "/cdn/" in r["path"]]


def short(path):
    """A CDN path without the version folder: /cdn/v2/patchs/x -> patchs/x."""
    parts = path.split("/", 3)
    return parts[3] if len(parts) > 3 else path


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
        name = "directory service" if "get/urls" in r["path"] else short(r["path"])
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


def main(argv):
    root, build_dir = argv[1], argv[2]
    build = kit.Build(root, build_dir)
    work = os.path.join(build_dir, "demo")
    out = os.path.join(root, "out")
    os.makedirs(out, exist_ok=True)
    content = kit.Content(build, os.path.join(work, "content"))
    if content.make():
        print(f"made the demo content in {content.serve}")
    server = kit.Server(build, content, work)
    output = open(os.path.join(work, "launcher.out"), "wb")
    launcher = kit.Launcher(build, os.path.join(work, "run"), server, output)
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

        status = launcher.exit()
        if status != 0:
            raise kit.Failure(f"launcher.exe ended with {status}")
        print()
        print(f"screenshot of the main window: {shot}")
        print(f"launcher.exe ended with {status}")
        return 0
    except (kit.Failure, subprocess.SubprocessError, OSError) as e:
        print(f"demo: {e}", file=sys.stderr)
        return 1
    finally:
        launcher.kill_game()
        launcher.kill()
        server.stop()
        output.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
