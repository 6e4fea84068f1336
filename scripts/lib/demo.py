"""The launcher's main job, shown end to end through its real windows (run by scripts/demo
inside a Wine session).

Everything the launcher is asked to do comes from clicks on its windows, found by name in their
control trees through the UI test seam and pressed with real mouse messages, and from clicks on
its icon in the system's tray (the double click; the right click and its menu). It is one
player's story on a fresh machine, one install going from version 1 to 3: launcher.exe starts
with no settings (its "save" folder holds only the service overrides that point it at the
development server); the install page's folder button opens the install-folder window, whose
"change" button opens the system's folder browser, where the drive C: is picked; the install
button starts the install of version 1 there. The server sends the largest file slowly, so the
download page is seen mid-way with its percentage, sizes, speed and time; the download is
paused and continued on that page. START then plays: the game shows its window. The first
close asks whether to close to the tray; the tray is chosen. Version 2 is served and the game
button updates by patches and one new large file, sent slowly: while it runs the player sets
German, start with Windows and a speed limit in the settings window (the transfer slows, the
window speaks German), looks at its pages and puts the settings back (English again); the
update ends and plays. Version 3 is offered for pre-download from its own CDN path; the
pre-download area's button and its confirmation window start it; version 3 is released and
the game button updates to it from the pre-downloaded files. A new launcher.exe is offered with
a forced update; the window shown from the tray finds it, its notice is confirmed, and the
replacement copy replaces the executable and restarts the launcher, whose version page shows
the new version. The restarted launcher's close button hides it to the tray, as chosen at the
first close; it is shown from the tray and ended by the tray menu's "Exit". Last, the same
install is started with the test runtime in a "cef" folder: its web panel and a click in it.

One line per step and exactly one picture of it, numbered from a running counter: a render of
the window or page the step shows, or the screen where a system window, the game or the tray
matters, in out/demo/NN-step.png. Exits non-zero on any failure.

    demo.py ROOT BUILD_DIR
"""

import json
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_kit as kit  # noqa: E402
import demo_settings  # noqa: E402  (the settings window)
import demo_web_panel  # noqa: E402  (the web panel with a runtime)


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


def show_install(content, launcher, records, seconds, span="from the request to the running game"):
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
          f"{seconds:.2f} s {span}")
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
    print(f"Updated to version {kit.VERSION_2} in {seconds:.2f} s (request to running game, "
          f"the settings changed on the way)")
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
# First start, the install-folder window and the install

# The demo game's largest file, sent slowly during the install so that the download page can be
# seen mid-way and paused there, also on a busy machine, where a look at the window and a click
# take seconds each (bytes per second; some 50 s for its 6 MB).
SLOW_FILE = "Data/assets.pak"
SLOW_RATE = 128 * 1024
# The same file once the player continues: quicker, some 10 s for what is left of it.
CONTINUED_RATE = 512 * 1024
# The pre-download's patches and new files, likewise.
PRE_RATE = 48 * 1024


def first_start(steps, server, launcher):
    """launcher.exe with no settings: its own check (its map answered late, so that the check
    page can be seen), then the install page and DOWNLOAD."""
    # The check starts as the launcher does, before its window exists: on a busy machine the
    # window takes seconds to come, and the demo's looks at it take seconds more.
    server.faults([{"path": "*/launcher_version_map.txt", "delay_ms": 20000, "times": 1}])
    launcher.start()
    tree = launcher.ui.wait(lambda t: kit.selected(t, "tab_assets") == kit.ASSET_CHECK and t,
                            "the check page", proc=launcher.proc)
    steps.shot("checking", lambda t: f"launcher.exe starts and checks its own files: the "
               f"check page, the game button {kit.caption(t)}")
    text_id = launcher.ui.wait_at_rest("the first start's check over", proc=launcher.proc)
    server.faults([])
    tree = launcher.ui.tree()
    if text_id != kit.GET_GAME or kit.selected(tree, "tab_assets") != kit.ASSET_INSTALL:
        raise kit.Failure(f"the first start shows {text_id} on page "
                          f"{kit.selected(tree, 'tab_assets')}, not the install page")
    steps.shot("first-start", lambda t: f"no settings, nothing installed: the install page "
               f"shows the folder {kit.label(t, 'text_set_path', 'tab_assets')!r} and the game "
               f"button {kit.caption(t)}")


# Points in the folder browser's tree, from its top left corner (rows of 16 pixels: the
# desktop, "/", the documents, "My Computer", the bin): the button that opens "My Computer" and
# the first row below it then, the first drive (C:, inside the machine's Wine prefix; the
# desktop and the documents lead to the host's home).
MY_COMPUTER_BUTTON = (29, 56)
FIRST_DRIVE = (86, 72)


def host_path(windows_path):
    """The host path of a Wine path (winepath -u), or "" when it has none."""
    result = subprocess.run(["winepath", "-u", windows_path], stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=60)
    return result.stdout.decode(errors="replace").strip() if result.returncode == 0 else ""


def install_folder_window(steps, launcher):
    """The install page's folder button opens the install-folder window; its "change" button
    opens the system's folder browser, where the player picks the drive C: (inside the
    machine's Wine prefix); the install-folder window then proposes the game's folder inside
    it, which becomes the launcher's game folder."""
    ui = launcher.ui
    ui.click("btn_set_path", "tab_assets")
    tree = ui.wait(lambda t: kit.find(t, "btn_ok") and t, "the install-folder window",
                   kit.INSTALL_FOLDER_WINDOW)
    proposed = kit.label(tree, "text_set_path")
    if os.path.normcase(proposed.rstrip("\\")) != os.path.normcase(kit.winpath(launcher.game_dir)):
        raise kit.Failure(f"the install-folder window proposes {proposed!r}, not "
                          f"{kit.winpath(launcher.game_dir)!r}")
    steps.shot("install-folder", lambda t: f"the install-folder window: "
               f"{kit.label(t, 'text_set_path')}; {kit.label(t, 'lable_need_space')}; "
               f"{kit.label(t, 'lable_free_space')}", kit.INSTALL_FOLDER_WINDOW)
    ui.click("btn_change", window=kit.INSTALL_FOLDER_WINDOW)
    # The folder browser is the system's, on a thread of its own: only the screen shows it.
    if launcher.build.drive("wait-dialog", 15000, timeout_s=30) != 0:
        raise kit.Failure("the folder browser never showed")
    time.sleep(1.0)  # its folder tree fills in after it shows
    for point in (MY_COMPUTER_BUTTON, FIRST_DRIVE):
        if launcher.build.drive("dialog-click-in", "SysTreeView32", *point, 15000,
                                timeout_s=30) != 0:
            raise kit.Failure("the folder browser's tree never showed")
        time.sleep(0.7)  # the tree opens the item and fills in its folders
    steps.step("folder-browser", "its \"change\" button opens the system's folder browser; the "
               "player opens \"My Computer\" and picks the drive C:")
    steps.screen()
    if launcher.build.drive("dialog-click", 1, 15000, timeout_s=30) != 0:
        raise kit.Failure("the folder browser's OK button never showed")
    tree = ui.wait(lambda t: kit.label(t, "text_set_path") not in ("", proposed) and t,
                   "the picked folder in the install-folder window", kit.INSTALL_FOLDER_WINDOW)
    folder = kit.label(tree, "text_set_path")
    game_dir = host_path(folder)
    prefix = os.path.realpath(os.environ["WINEPREFIX"])
    if not game_dir or not os.path.realpath(game_dir).startswith(prefix + os.sep):
        raise kit.Failure(f"the picked folder {folder!r} lies outside the demo's Wine prefix "
                          f"({game_dir!r})")
    # A game folder left there by an earlier run of the demo: the machine starts fresh.
    shutil.rmtree(game_dir, ignore_errors=True)
    launcher.game_dir = game_dir
    steps.shot("folder-picked", lambda t: f"the install-folder window proposes the game's "
               f"folder in the picked one: {kit.label(t, 'text_set_path')}; "
               f"{kit.label(t, 'lable_free_space')}", kit.INSTALL_FOLDER_WINDOW)


def assets_labels(tree, *names):
    """The asset area's labels `names`, quoted and comma-separated, for a picture's note."""
    return ", ".join(repr(kit.label(tree, name, "tab_assets")) for name in names)


def install(steps, content, server, launcher):
    """The install-folder window's install button starts the install; the download page is seen
    mid-way, paused and continued; the install ends at rest with START."""
    ui = launcher.ui
    server.faults([{"path": "*/" + SLOW_FILE, "rate": SLOW_RATE}])
    since = server.last_seq()
    clicked = time.monotonic()
    ui.click("btn_ok", window=kit.INSTALL_FOLDER_WINDOW)

    def mid_way(tree):
        bar = kit.find(tree, "progress", "tab_assets")
        if kit.selected(tree, "tab_assets") != kit.ASSET_DOWNLOAD or not bar:
            return None
        return tree if 15 <= bar.get("value", 0) <= 85 and "%" in kit.label(
            tree, "text_download_info", "tab_assets") else None

    ui.wait(mid_way, "the download page mid-way", proc=launcher.proc)

    def download_page(t):
        if not mid_way(t):
            raise kit.Failure("the download page's picture is not mid-way")
        return (f"install started by the install button; the download page at "
                f"{kit.find(t, 'progress', 'tab_assets')['value']}%: "
                + assets_labels(t, "text_download_info", "text_download_speed",
                                "text_download_time"))

    tree = steps.shot("download", download_page)

    ui.click("btn_download_ctrl", "tab_assets", tree=tree)
    tree = ui.wait(lambda t: kit.find(t, "btn_game") and kit.find(t, "btn_game").get(
        "textid") == kit.PAUSED and kit.find(t, "btn_download_ctrl", "tab_assets").get(
        "enabled") and t, "the paused download page", proc=launcher.proc)
    tree = steps.shot("paused", lambda t: f"its pause button: "
                      f"{assets_labels(t, 'text_download_info', 'text_download_speed')}, the "
                      f"game button {kit.caption(t)}")
    paused_at = kit.find(tree, "progress", "tab_assets").get("value", 0)
    # The rest comes quicker, yet slowly enough that the picture of the continued download can
    # show it moving: a bar past the paused one and a speed above nothing. At full speed the
    # rest was over before the page had shown a figure of its own, and the picture still held
    # the paused page's percentage and its "0.00KB/S".
    server.faults([{"path": "*/" + SLOW_FILE, "rate": CONTINUED_RATE}])
    ui.click("btn_download_ctrl", "tab_assets")

    def going_on(t):
        bar = kit.find(t, "progress", "tab_assets")
        button = kit.find(t, "btn_game")
        if (kit.selected(t, "tab_assets") != kit.ASSET_DOWNLOAD or not bar or not button
                or button.get("textid") == kit.PAUSED):
            return None
        speed = re.search(r"[0-9]+(?:\.[0-9]+)?",
                          kit.label(t, "text_download_speed", "tab_assets") or "")
        return t if bar.get("value", 0) > paused_at and speed and float(speed.group()) > 0 \
            else None

    ui.wait(going_on, "the continued download moving", proc=launcher.proc)

    def continued(t):
        if not going_on(t):
            raise kit.Failure("the continued download's picture shows it standing still")
        return (f"pressed again, the download goes on from "
                f"{paused_at}% to {kit.find(t, 'progress', 'tab_assets')['value']}%: "
                f"{assets_labels(t, 'text_download_info', 'text_download_speed')}, the game "
                f"button {kit.caption(t)}")

    steps.shot("continued", continued)
    server.faults([])
    text_id = ui.wait_at_rest("the install over", timeout_s=120, proc=launcher.proc)
    seconds = time.monotonic() - clicked
    problems = kit.check_installed(
        launcher, {rel: md5 for rel, (md5, size) in content.files(kit.VERSION_1).items()})
    if problems:
        raise kit.Failure("after the install: " + "; ".join(problems))
    if text_id != kit.START_GAME:
        raise kit.Failure(f"after the install the game button reads {text_id}, not START")
    steps.shot("installed", lambda t: f"version {kit.VERSION_1} installed, the game button "
               f"{kit.caption(t)}")
    show_install(content, launcher, server.records(since), seconds,
                 "from the install button to the end of the install, the pause included")


def play(steps, content, launcher, version, expect):
    """The game button (one of `expect`) checks or updates and starts the game, which runs with
    the version's map digest; the launcher hides to the tray. Returns the seconds from the click
    to the running game and the game's command line."""
    text_id, clicked = launcher.click_game_button(expect=expect)
    return game_runs(steps, content, launcher, version, text_id, clicked)


def game_runs(steps, content, launcher, version, text_id, clicked, timeout_s=90):
    """After the game button's click: the game runs with the version's map digest and shows its
    window, the launcher hides to the tray; the screen is the step's picture."""
    command_line = launcher.wait_for_game(content.map_md5(version), timeout_s)
    seconds = time.monotonic() - clicked
    what = (f"the game button {launcher.clicked_caption!r} clicked" if text_id
            else "an update that started by itself")
    steps.step(f"play-{version}", f"{what}: the game runs with version {version} "
               f"({seconds:.2f} s) and shows its window; the launcher hid itself")
    deadline = time.monotonic() + 10
    while launcher.ui.shown():
        if time.monotonic() > deadline:
            raise kit.Failure("the main window stayed shown while the game runs")
        time.sleep(0.1)
    # The hidden window's last frame and the game's first paint, on a busy machine a moment.
    time.sleep(1.0)
    steps.screen()
    return seconds, command_line


def close_choice(steps, launcher):
    """The first close of a first run asks where the close button leads: the tray is chosen,
    the window hides, and the tray's double click shows it again."""
    ui = launcher.ui
    launcher.show_from_tray()
    steps.step("shown-from-tray", "the game closed; the tray's double click shows the window")
    steps.render()
    ui.click("btn_close")
    tree = ui.wait(lambda t: kit.find(t, "btn_ok") and t, "the close choice",
                   kit.OPTIONS_BOX)
    steps.shot("close-choice", lambda t: "the first close asks: " + kit.label(t, "content"),
               kit.OPTIONS_BOX)
    option = kit.child(tree, "option_vlist", 0)
    if option is None:
        raise kit.Failure("the close choice has no options")
    ui.click_node(option, kit.OPTIONS_BOX)
    ui.click("btn_ok", window=kit.OPTIONS_BOX)
    hide_checked(launcher, "the tray chosen")
    time.sleep(1.0)
    steps.step("closed-to-tray", "the tray chosen: the window hid, its icon stays in the tray")
    steps.screen()
    launcher.show_from_tray()
    steps.step("shown-again", "the tray's double click shows the window again")
    steps.render()


def hide_checked(launcher, what):
    deadline = time.monotonic() + 30
    while launcher.ui.shown():
        if time.monotonic() > deadline:
            raise kit.Failure(f"{what}: the main window did not hide")
        time.sleep(0.1)
    settings = os.path.join(launcher.run, "save", "EnvConfig.json")
    with open(settings, encoding="utf-8") as f:
        if not json.load(f).get("closeToHide"):
            raise kit.Failure("the tray choice was not saved")
    print(f"  {what}: the window hid to the tray; closeToHide saved in save/EnvConfig.json")


def patch_update(steps, build, content, server, launcher):
    """Version 2 served: the game button updates by patches and one new large file, sent
    slowly; the player changes the settings while it runs (demo_settings); the update ends
    and starts the game."""
    server.serve(kit.VERSION_2)
    server.faults([{"path": "*/" + demo_settings.STREAM_FILE,
                    "rate": demo_settings.SERVED_RATE}])
    since = server.last_seq()
    text_id, clicked = demo_settings.update_with_settings(steps, build, launcher)
    # The rest of the slow file may take some minutes.
    seconds, command_line = game_runs(steps, content, launcher, kit.VERSION_2, text_id, clicked,
                                      timeout_s=420)
    server.faults([])
    expected = {rel: md5 for rel, (md5, size) in content.files(kit.VERSION_1).items()}
    expected.update({rel: md5 for rel, (md5, size) in content.files(kit.VERSION_2).items()})
    problems = kit.check_installed(launcher, expected)
    if problems:
        raise kit.Failure("after the update: " + "; ".join(problems))
    show_update(content, launcher, server.records(since), seconds)
    print(f"  the game runs: {command_line}")
    launcher.close_game()


# ---------------------------------------------------------------------------------------------
# Pre-download of version 3, then the update to it from the pre-downloaded files

def pre_download_folder(launcher, version):
    return os.path.join(launcher.run, "update", "predownload", version)


def pre_download_done(launcher, version):
    folder = pre_download_folder(launcher, version)
    return (os.path.isfile(os.path.join(folder, "predownload_version_map.txt"))
            and not os.path.exists(os.path.join(folder, "tmp_predownload_version_map.txt")))


# The idle state's pre-download poll period: 30 minutes and one.
POLL_PERIOD_S = 31 * 60


def wait_until_poll_due():
    """The idle state polls for a pre-download as soon as the system's tick count has reached
    the poll period, counted from 0 on entering the state; under Wine the tick count is the
    machine's uptime (its boot clock). On a machine up for less, no offer can come before then:
    waits until it has been up that long. (scripts/demo runs the demo with a boot clock an hour
    ahead where the system allows it.)"""
    with open("/proc/uptime") as f:
        up = float(f.read().split()[0])
    rest = POLL_PERIOD_S + 2 - up
    if rest > 0:
        print(f"  the machine has been up {up / 60:.1f} min; the launcher polls for a "
              f"pre-download from {POLL_PERIOD_S // 60} min on: waiting {rest:.0f} s", flush=True)
        time.sleep(rest)


def pre_download(steps, content, server, launcher):
    """Offers version 3 for pre-download; the window shown from the tray finds the offer; the
    area's button and the confirmation window start it; shows what was stored."""
    ui = launcher.ui
    previous, version = kit.VERSION_2, kit.VERSION_3
    wait_until_poll_due()
    server.offer_pre_download(previous, version)
    pre_base = "/cdn-pre/" + content.url_folder(version) + "/"
    since = server.last_seq()
    launcher.show_from_tray()
    tree = ui.wait(lambda t: kit.selected(t, "tab_predlc") == kit.PRE_OFFERED and t,
                   "the pre-download offer", proc=launcher.proc)
    steps.shot("pre-download-offered", lambda t: "version 3 offered: the pre-download area "
               "shows " + repr(kit.label(t, "text_info", "tab_predlc")))
    ui.click("btn_download_ctrl", "tab_predlc", tree=tree)
    tree = ui.wait(lambda t: kit.find(t, "btn_confirm") and kit.label(t, "text_size_value") and t,
                   "the pre-download confirmation", kit.PRE_DOWNLOAD_WINDOW)
    steps.shot("pre-download-confirm", lambda t: f"its button asks first: size "
               f"{kit.label(t, 'text_size_value')!r}, free {kit.label(t, 'text_space_value')!r}",
               kit.PRE_DOWNLOAD_WINDOW)
    # Sent slowly, so that the area's progress page can be seen.
    server.faults([{"path": "/cdn-pre/*", "regex": r"\.(patch|map)$", "rate": PRE_RATE}])
    clicked = time.monotonic()
    ui.click("btn_confirm", window=kit.PRE_DOWNLOAD_WINDOW)

    def running(tree):
        bar = kit.find(tree, "progress", "tab_predlc")
        return (kit.selected(tree, "tab_predlc") == kit.PRE_RUNNING and bar
                and 5 <= bar.get("value", 0) <= 95 and tree)

    ui.wait(running, "the pre-download mid-way", proc=launcher.proc)

    def pre_downloading(t):
        if not running(t):
            raise kit.Failure("the pre-download's picture is not mid-way")
        return (f"confirmed: the area at {kit.find(t, 'progress', 'tab_predlc')['value']}% "
                f"shows {kit.label(t, 'text_title', 'tab_predlc')!r} "
                f"{kit.label(t, 'text_info', 'tab_predlc')!r}")

    steps.shot("pre-downloading", pre_downloading)
    tree = ui.wait(lambda t: pre_download_done(launcher, version)
                   and kit.selected(t, "tab_predlc") == kit.PRE_FINISHED and t,
                   "the finished pre-download", proc=launcher.proc)
    seconds = time.monotonic() - clicked
    server.faults([])
    steps.shot("pre-download-finished", lambda t: f"pre-downloaded in {seconds:.2f} s; the "
               f"area shows {kit.label(t, 'text_info', 'tab_predlc')!r}")
    records = server.records(since)
    if not any("pre_download" in r["path"] for r in records):
        raise kit.Failure("the launcher never asked the directory service for the pre-download")
    game_cdn = [r for r in records if r["path"].startswith("/cdn/" + content.url_folder(version))]
    if game_cdn:
        raise kit.Failure("the pre-download fetched from the game CDN: " + game_cdn[0]["path"])
    fetched = [r for r in records if r["path"].startswith(pre_base) and r["method"] == "GET"
               and r["status"] in (200, 206) and r.get("range") != "bytes=0-0"]
    new_files = content.files(version)
    old_files = content.files(previous)
    patches = content.patches_to(version, previous)
    # The launcher stores each fetched file or patch under its digest.
    stored = kit.list_files(pre_download_folder(launcher, version))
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


def update_from_pre_download(steps, content, server, launcher, stored):
    """Releases version 3 and updates to it by the game button; no version-3 file or patch may
    come from the game CDN. The launcher still asks for the map, the patch list and the one-byte
    patch probe."""
    previous, version = kit.VERSION_2, kit.VERSION_3
    server.serve(version)
    cdn = "/cdn/" + content.url_folder(version) + "/"
    since = server.last_seq()
    seconds, command_line = play(steps, content, launcher, version,
                                 (kit.START_GAME, kit.UPDATE_GAME))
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
    print(f"  released version {version}: from the game CDN {cdn}: " + ", ".join(asked)
          + "; no file or patch")
    print(f"  taken over from update/predownload/{version}/: {len(stored) - 1} stored files "
          f"(patches applied), none left")
    print(f"  the game runs: {command_line}")
    launcher.close_game()


# ---------------------------------------------------------------------------------------------
# The launcher's self-update

REPLACEMENT_COPY = kit.REPLACEMENT_COPY


def self_update(steps, build, content, server, launcher):
    """Offers the new launcher.exe with a forced update; the window shown from the tray checks
    the launcher and finds it; its notice is confirmed; follows the replacement copy until the
    restarted launcher's window is back and at rest and the copy is gone."""
    ui = launcher.ui
    exe = os.path.join(launcher.run, "launcher.exe")
    copy = os.path.join(launcher.run, REPLACEMENT_COPY)
    old_md5 = kit.md5_file(exe)
    new_md5 = kit.make_new_launcher(build, content)
    server.offer_launcher(kit.VERSION_3, kit.LAUNCHER_FOLDER, force=True)
    since = server.last_seq()
    asked = time.monotonic()
    ui.tray_double_click()
    tree = ui.wait(lambda t: kit.find(t, "btn_yes") and t, "the launcher update notice",
                   kit.MESSAGE_BOX, proc=launcher.proc)
    steps.shot("self-update-notice", lambda t: f"the server offers launcher.exe {new_md5} "
               f"(running: {old_md5}), update forced; the window shown from the tray tells: "
               f"{kit.label(t, 'content')!r}", kit.MESSAGE_BOX)
    ui.click("btn_yes", window=kit.MESSAGE_BOX, tree=tree)
    deadline = time.monotonic() + 60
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
    print(f"  launcher.exe ended (status 0) {time.monotonic() - asked:.2f} s after the click")
    # The copy starts before the launcher ends; it waits for the end, then copies, restarts
    # the launcher and deletes itself: it may be gone before this looks again.
    while seen_copy is None and kit.md5_file(exe) != new_md5:
        if os.path.isfile(copy):
            seen_copy = time.monotonic() - asked
        elif time.monotonic() > deadline:
            raise kit.Failure(f"{REPLACEMENT_COPY} never appeared")
        time.sleep(0.02)
    print(f"  {REPLACEMENT_COPY} appeared {seen_copy:.2f} s after the click" if seen_copy
          else f"  {REPLACEMENT_COPY} did its work between two looks")
    # From here on the launcher is the one the copy started, not this script's child.
    launcher.proc = None
    if build.drive("wait-window", 60000) != 0:
        raise kit.Failure("the launcher did not come back after its update")
    md5 = kit.md5_file(exe)
    if md5 != new_md5:
        raise kit.Failure(f"launcher.exe is {md5} after the update, not {new_md5}")
    deadline = time.monotonic() + 30
    while os.path.exists(copy):
        if time.monotonic() > deadline:
            raise kit.Failure(f"{REPLACEMENT_COPY} is still there after the restart")
        time.sleep(0.05)
    # The restarted launcher runs its own check first; its temporary map is there until the
    # check is over, so the folder is looked at only once the flow is at rest.
    ui.wait_at_rest("the restarted launcher at rest", timeout_s=60)
    stray = [rel for rel in kit.list_files(launcher.run, skip_top=(kit.GAME_FOLDER,))
             if os.path.basename(rel) in kit.STRAY_NAMES
             or rel.endswith(kit.STRAY_SUFFIXES) or rel == "update/launcher.exe"]
    if stray:
        raise kit.Failure("left after the self-update: " + ", ".join(stray))
    steps.step("self-updated", f"confirmed: launcher.exe replaced (now {md5}), restarted and at "
               f"rest {time.monotonic() - asked:.2f} s after the click; {REPLACEMENT_COPY} gone")
    steps.render()
    demo_settings.open_settings(ui)
    ui.click("2", window=demo_settings.SETTINGS_WINDOW)
    time.sleep(1.0)  # the pages' scroll animation
    shown = kit.label(ui.tree(demo_settings.SETTINGS_WINDOW), "label_launcher_version")
    if kit.NEW_LAUNCHER_VERSION not in shown:
        raise kit.Failure(f"the settings window shows the launcher's version as {shown!r}, "
                          f"not {kit.NEW_LAUNCHER_VERSION}")
    steps.shot("launcher-version", lambda t: f"the settings window's version page of the "
               f"restarted launcher: {kit.label(t, 'label_launcher_version')!r}",
               demo_settings.SETTINGS_WINDOW)
    ui.click("btn_cancel", window=demo_settings.SETTINGS_WINDOW)


def tray_and_exit(steps, build, launcher):
    """The restarted launcher's close button hides it to the tray (the choice saved on the first
    run), the tray's double click shows it, the tray menu's "Exit" ends it."""
    ui = launcher.ui
    ui.click("btn_close")
    hide_checked(launcher, "the close button")
    steps.step("closed-to-tray", "the close button hides the restarted launcher to the tray")
    steps.screen()
    launcher.show_from_tray()
    steps.step("shown-from-tray", "the tray's double click shows it again")
    steps.render()
    ui.open_tray_menu()
    time.sleep(0.5)  # the menu's first paint
    steps.step("tray-menu", "the tray icon's right click opens its menu")
    steps.screen()
    # The restarted launcher is not this script's child: its process is looked for by name, in
    # the demo's own prefix; it must be found there while it runs.
    if not kit.running_programs("launcher.exe"):
        raise kit.Failure("no launcher.exe found running in the demo's prefix before its Exit")
    ui.choose_in_menu(kit.TRAY_EXIT)
    if build.drive("wait-gone", 10000) != 0:
        raise kit.Failure("the main window did not close after the tray menu's Exit")
    deadline = time.monotonic() + 30
    while kit.running_programs("launcher.exe"):
        if time.monotonic() > deadline:
            raise kit.Failure("launcher.exe still runs 30 s after the tray menu's Exit")
        time.sleep(0.2)
    time.sleep(1.0)
    steps.step("exit", "the tray icon's menu: Exit ends the launcher; its process, its window "
               "and its tray icon are gone")
    steps.screen()


def main(argv):
    root, build_dir = argv[1], argv[2]
    build = kit.Build(root, build_dir)
    work = os.path.join(build_dir, "demo")
    content = kit.Content(build, os.path.join(work, "content"),
                          (demo_settings.STREAM_FILE, demo_settings.STREAM_SIZE))
    if content.make():
        print(f"made the demo content in {content.serve}")
    session = kit.Session(build, content, work)
    server, launcher = session.server, session.launcher
    steps = kit.Steps(launcher.ui, os.path.join(root, "out", "demo"))
    launcher.ui.tray_stand_in = False  # one launcher at a time: its icon is the tray's only one
    try:
        print(f"development server at {server.base}, request log {server.log_path}")
        server.serve(kit.VERSION_1)
        launcher.prepare()
        first_start(steps, server, launcher)
        install_folder_window(steps, launcher)
        install(steps, content, server, launcher)
        seconds, command_line = play(steps, content, launcher, kit.VERSION_1, (kit.START_GAME,))
        print(f"  the game runs: {command_line}")
        launcher.close_game()
        close_choice(steps, launcher)
        patch_update(steps, build, content, server, launcher)
        stored = pre_download(steps, content, server, launcher)
        update_from_pre_download(steps, content, server, launcher, stored)
        self_update(steps, build, content, server, launcher)
        tray_and_exit(steps, build, launcher)
        print("every step so far ran launcher.exe without a \"cef\" folder: its web panel is "
              "the placeholder")
        demo_web_panel.web_panel(steps, build, server, launcher)
        steps.finish()
        print(f"{steps.number} steps; pictures in {steps.folder}")
        return 0
    except (kit.Failure, subprocess.SubprocessError, OSError) as e:
        print(f"demo: {e}", file=sys.stderr)
        return 1
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
