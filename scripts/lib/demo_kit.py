"""What scripts/demo and scripts/soak share: the demo game's served content, the development
server, launcher.exe under Wine with the driver, the fake game's log and the check of an
installed game folder.

Runs inside a Wine session (scripts/lib/wine-session): WINEPREFIX and DISPLAY are set.
Standard library only.
"""

import hashlib
import glob
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

VERSION_1 = "10077_1_0"
VERSION_2 = "10077_2_0"
# Offered for pre-download while version 2 is installed, then released.
VERSION_3 = "10077_3_0"
PATCH_SUFFIX = ".patch"
GAME_FOLDER = "Tarnvale Game"
MAP_NAME = "version_map.txt"

# The tray icon's callback message to the main window (the system sends it with the mouse event
# in lParam) and the tray menu's items in their order, which arrive as WM_COMMAND with the item's
# id.
TRAY_NOTIFY = 2025
TRAY_OPEN = 2026
TRAY_EXIT = 2028
TRAY_MENU = (TRAY_OPEN, TRAY_EXIT)
# tvl_driver tray-menu's status when the tray shows no icon or several, and it clicked nothing.
TRAY_NOT_SINGLE = 3
WM_COMMAND = 0x0111
WM_LBUTTONDBLCLK = 0x0203

# Window classes of the launcher's windows.
MAIN_WINDOW = "Launcher"
INSTALL_FOLDER_WINDOW = "SetupPathForm"
PRE_DOWNLOAD_WINDOW = "PreDlcForm"
MESSAGE_BOX = "MsgBox"
OPTIONS_BOX = "OptionsBox"

# The asset area's pages ("tab_assets") and the pre-download area's ("tab_predlc").
ASSET_EMPTY, ASSET_INSTALL, ASSET_DOWNLOAD, ASSET_CHECK = 0, 1, 2, 3
PRE_NONE, PRE_OFFERED, PRE_RUNNING, PRE_FINISHED = 0, 1, 2, 3
# The game button's text ids.
GET_GAME = "STRING_GET_GAME"
START_GAME = "STRING_START_GAME"
UPDATE_GAME = "STRING_UPDATE_GAME"
CONTINUE_GAME = "STRING_DOWNLOAD_CONTINUE"
PAUSED = "STRING_DLC_PAUSED"

# Files the launcher leaves only while an update is unfinished, and its write-through copies.
STRAY_SUFFIXES = (".tvl-tmp", ".tvl-copy")
STRAY_NAMES = ("tmp_version_map.txt", "tmp_launcher_version_map.txt", "apply_list.txt")


class Failure(Exception):
    """A step of the demo or the soak that did not do what it should."""


def winpath(path):
    """The Wine path of a host path (drive Z: is the host's root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def md5_file(path):
    digest = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def list_files(root, skip_top=()):
    """Relative path ("/" separators) to full path of every file below root."""
    found = {}
    for folder, dirs, files in os.walk(root):
        relative_folder = os.path.relpath(folder, root)
        if relative_folder == ".":
            dirs[:] = [d for d in dirs if d not in skip_top]
        for name in files:
            rel = name if relative_folder == "." else relative_folder.replace(os.sep, "/") + "/" + name
            found[rel] = os.path.join(folder, name)
    return found


def published_form(path):
    """Rewrites a version map in the form without "list": the files at the root beside the entry
    "version" whose "md5" is the version text. Only this form gives the pre-download's checks
    the map's version (a map with "list" has none for them)."""
    with open(path, encoding="utf-8") as f:
        written = json.load(f)
    flat = dict(written["list"])
    flat["version"] = {"md5": written["version"], "size": 0}
    with open(path, "w", encoding="utf-8") as f:
        json.dump(flat, f, indent="\t", sort_keys=True)
        f.write("\n")


def write_seeded(path, size, seed=4):
    """A file of `size` seeded bytes (the same bytes on every run), written in blocks."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rng = random.Random(seed)
    with open(path, "wb") as f:
        left = size
        while left:
            block = min(left, 1 << 20)
            f.write(rng.randbytes(block))
            left -= block


class Build:
    """The build folder's programs."""

    def __init__(self, root, build_dir):
        self.root = root
        self.dir = build_dir
        self.launcher = os.path.join(build_dir, "app", "launcher.exe")
        self.driver = os.path.join(build_dir, "tools", "driver", "tvl_driver.exe")
        self.fakegame = os.path.join(build_dir, "tools", "fakegame", "TALO.exe")
        self.map_maker = os.path.join(build_dir, "tools", "democontent", "tvl_demo_maps.exe")
        self.devserver = os.path.join(root, "tools", "devserver", "devserver.py")
        self.content_script = os.path.join(root, "tools", "democontent", "make_demo_content.py")
        self.patch_maker = os.path.join(root, "tools", "patchmaker", "make_patch.py")
        for path in (self.launcher, self.driver, self.fakegame, self.map_maker):
            if not os.path.isfile(path):
                raise Failure(f"not built: {path}")

    def wine(self, program, *args, timeout=120, check=True):
        # Output to a file, never a pipe: a Wine service started on the way would inherit the
        # pipe and hold it open long after the program ended.
        with tempfile.TemporaryFile() as output:
            code = subprocess.run(["wine", program, *args], stdin=subprocess.DEVNULL,
                                  stdout=output, stderr=subprocess.STDOUT,
                                  timeout=timeout).returncode
            if check and code != 0:
                output.seek(0)
                raise Failure(f"{os.path.basename(program)} {' '.join(args)} ended with {code}: "
                              f"{output.read().decode(errors='replace').strip()}")
        return code

    def drive(self, *args, timeout_s=90):
        """tvl_driver's exit code (0 done, 1 timed out or not found)."""
        return self.wine(self.driver, *[str(a) for a in args], timeout=timeout_s, check=False)


# ---------------------------------------------------------------------------------------------
# The launcher's windows through the UI test seam

def walk(node, shown=True, path=()):
    """Every control of a seam tree with whether it is shown (it and all its boxes visible) and
    the names of the boxes above it."""
    shown = shown and node.get("visible", False)
    yield node, shown, path
    for child in node.get("children", ()):
        yield from walk(child, shown, path + (node.get("name", ""),))


def find(tree, name, within=None):
    """The first shown control named `name` (inside a box named `within`, when given), or None."""
    if not tree:
        return None
    for node, shown, path in walk(tree["root"]):
        if shown and node.get("name") == name and (within is None or within in path):
            return node
    return None


def label(tree, name, within=None):
    """A shown label's text as the player reads it, or "" when it is not shown."""
    node = find(tree, name, within)
    return (node.get("text") or "") if node else ""


def caption(tree, name="btn_game"):
    """A shown button's caption as the player reads it, with whether it takes clicks."""
    node = find(tree, name)
    if not node:
        return "(not shown)"
    return repr(node.get("text") or "") + ("" if node.get("enabled") else " (disabled)")


def child(tree, box_name, index):
    """The `index`th child of the shown box named `box_name`, or None."""
    box = find(tree, box_name)
    children = box.get("children", []) if box else []
    return children[index] if 0 <= index < len(children) else None


def selected(tree, tab_box):
    """The selected page of a tab box, or None when it is not there."""
    box = find(tree, tab_box)
    return box.get("selected") if box else None


def centre(node):
    left, top, right, bottom = node["rect"]
    return (left + right) // 2, (top + bottom) // 2


class Ui:
    """A player's eyes and mouse on the launcher's windows: reads a window's control tree and
    render through the test seam and clicks its controls with real mouse messages
    (tvl_driver ui-tree, ui-render, ui-click-at)."""

    def __init__(self, build, work):
        self.build = build
        self.tree_path = os.path.join(work, "ui-tree.json")
        # Whether the tray's messages may be sent to the main window when the tray shows more
        # than the one icon (the soak's killed launchers leave theirs for a while).
        self.tray_stand_in = True

    def tree(self, window=MAIN_WINDOW):
        """The window's control tree, or None when no such window answers."""
        if os.path.exists(self.tree_path):
            os.remove(self.tree_path)
        if self.build.drive("ui-tree", winpath(self.tree_path), window, timeout_s=30) != 0:
            return None
        try:
            with open(self.tree_path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait(self, check, what, window=MAIN_WINDOW, timeout_s=60, proc=None):
        """Polls the window's tree until check(tree) gives something true; returns it."""
        deadline = time.monotonic() + timeout_s
        while True:
            tree = self.tree(window)
            found = check(tree) if tree else None
            if found:
                return found
            if proc is not None and proc.poll() is not None:
                raise Failure(f"launcher.exe ended while waiting for {what}")
            if time.monotonic() > deadline:
                raise Failure(f"{what} never showed")
            time.sleep(0.2)

    def wait_window(self, window, timeout_s=30):
        return self.wait(lambda tree: tree, f"the window {window}", window, timeout_s)

    def click(self, name, within=None, window=MAIN_WINDOW, tree=None, timeout_s=30):
        """Clicks the shown, enabled control `name` (inside `within`) at its centre, waiting
        for it as a player would: a button that a choice just made enabled may be drawn
        enabled a moment after the choice, on a busy machine later still."""
        deadline = time.monotonic() + timeout_s
        tree = tree or self.tree(window)
        while True:
            node = find(tree, name, within) if tree else None
            if node is not None and node.get("enabled"):
                break
            if time.monotonic() > deadline:
                seen = ("its tree could not be read" if not tree else
                        "not shown" if node is None else "shown but disabled")
                raise Failure(f"no enabled {name} to click in {window} ({seen})")
            time.sleep(0.2)
            tree = self.tree(window)
        self.click_node(node, window)

    def click_node(self, node, window=MAIN_WINDOW):
        x, y = centre(node)
        if self.build.drive("ui-click-at", x, y, window, timeout_s=30) != 0:
            raise Failure(f"the click on {node.get('name') or node.get('class')} in {window} "
                          f"was not handled")

    def render(self, path, window=MAIN_WINDOW):
        """Saves the window's offscreen render as a PNG."""
        if self.build.drive("ui-render", winpath(path), window, timeout_s=30) != 0:
            raise Failure(f"no render of {window} for {path}")

    def shot(self, path, window=MAIN_WINDOW):
        """Saves the window's offscreen render as a PNG and returns its control tree of the same
        moment, both asked by one driver (tvl_driver ui-shot): the captions and figures the
        picture shows, not those of a look seconds later."""
        tree_path = self.tree_path + ".shot"
        if os.path.exists(tree_path):
            os.remove(tree_path)
        if self.build.drive("ui-shot", winpath(path), winpath(tree_path), window,
                            timeout_s=30) != 0:
            raise Failure(f"no render of {window} for {path}")
        try:
            with open(tree_path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            raise Failure(f"no control tree of {window} with {path}")

    def shown(self):
        """The main window is shown (not hidden to the tray)."""
        return self.build.drive("shown", timeout_s=30) == 0

    def tray_double_click(self):
        """A double click on the launcher's icon in the system's tray: the window shows (and
        checks the launcher's own files when nothing runs). Where the tray holds other icons
        too (those of launchers that were killed, until the tray drops them), and the tray may
        be stood in for, the main window is sent what the icon's double click sends it."""
        if self.build.drive("tray-click", "dbl") == 0:
            return
        if not self.tray_stand_in or self.build.drive("post", TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK) != 0:
            raise Failure("no tray icon or main window for the tray's double click")

    def tray_menu(self, item):
        """A tray menu item chosen: the icon's right click opens the menu, a click chooses the
        item, both with the real pointer, once each; the driver checks that the command reached
        the launcher (the window shown, or the process ended). Without a single tray icon, and
        the tray may be stood in for, the main window gets the menu's command."""
        status = self.build.drive("tray-menu", TRAY_MENU.index(item))
        if status == 0:
            return
        if status != TRAY_NOT_SINGLE or not self.tray_stand_in:
            raise Failure(f"the tray menu's item {TRAY_MENU.index(item)} did not reach the "
                          f"launcher")
        if self.build.drive("post", WM_COMMAND, item, 0) != 0:
            raise Failure("no main window for the tray menu's command")

    def open_tray_menu(self):
        """The tray icon's right click, once; the menu it opens stays open."""
        if self.build.drive("tray-menu-open") != 0:
            raise Failure("the tray icon's right click opened no menu")

    def choose_in_menu(self, item):
        """A click on the shown tray menu's item; returns once the menu has closed."""
        if self.build.drive("menu-choose", TRAY_MENU.index(item), len(TRAY_MENU)) != 0:
            raise Failure("the click on the tray menu's item did not close the menu")

    def game_button(self, tree):
        """The game button's text id when it is shown and enabled (the flow at rest), else None."""
        button = find(tree, "btn_game")
        return button.get("textid") if button and button.get("enabled") else None

    def wait_at_rest(self, what="the launcher at rest", timeout_s=90, proc=None):
        """Waits until the game button is enabled, as it is whenever the update flow rests;
        returns its text id."""
        return self.wait(self.game_button, what + " (the game button enabled)",
                         timeout_s=timeout_s, proc=proc)


class Steps:
    """Numbers the demo's steps from a running counter, prints one line for each and saves
    exactly one picture of each to out/demo/NN-step.png: a window's render through the test
    seam, or the screen. A step that saves none, or a second one, is a failure of the demo."""

    def __init__(self, ui, folder):
        self.ui = ui
        self.folder = folder
        self.number = 0
        self.name = None
        self.saved = True
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)

    def step(self, name, text):
        self.finish()
        self.number += 1
        self.name = name
        self.saved = False
        print(f"step {self.number:02d} {name}: {text}", flush=True)

    def finish(self):
        """Fails when the step under way has saved no picture."""
        if not self.saved:
            raise Failure(f"step {self.number:02d} {self.name} saved no picture")

    def _path(self):
        if self.saved:
            raise Failure(f"a second picture for step {self.number:02d} {self.name}")
        self.saved = True
        return os.path.join(self.folder, f"{self.number:02d}-{self.name}.png")

    def render(self, window=MAIN_WINDOW):
        path = self._path()
        self.ui.render(path, window)
        print(f"  saved {os.path.relpath(path, os.path.dirname(self.folder))}", flush=True)
        return path

    def shot(self, name, describe, window=MAIN_WINDOW):
        """A step whose line is made from its picture: the window's render and the control
        tree of the same moment (Ui.shot); describe(tree) gives the line, or raises Failure when
        the picture shows what the step must not. Returns the tree."""
        self.finish()
        self.number += 1
        self.name = name
        self.saved = False
        path = self._path()
        tree = self.ui.shot(path, window)
        print(f"step {self.number:02d} {name}: {describe(tree)}", flush=True)
        print(f"  saved {os.path.relpath(path, os.path.dirname(self.folder))}", flush=True)
        return tree

    def screen(self):
        path = self._path()
        if subprocess.run(["import", "-window", "root", path], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            raise Failure(f"no screenshot {path}")
        print(f"  saved {os.path.relpath(path, os.path.dirname(self.folder))} (the screen)",
              flush=True)
        return path


# ---------------------------------------------------------------------------------------------
# Served content

class Content:
    """The CDN's folder: serve/v1 (version 1), serve/v2 (version 2 with the patches from version
    1 under patchs/<version 1>/, its map in the form the pre-download reads), serve/v3 (version 3 with the patches from version 2, its map in
    the form the pre-download reads; see published_form), each with its version map. The files and patches come from
    tools/democontent at the demo scale with the fake game as TALO.exe; the maps and the patch
    list are written by the launcher's own map maker. `added` puts one large file more into
    version 2 (the demo's update, slow enough to change the settings while it runs)."""

    def __init__(self, build, folder, added=None):
        self.build = build
        self.folder = folder
        self.serve = os.path.join(folder, "serve")
        # A large file of seeded bytes that version 2 adds: (relative path, size), or None.
        self.added = added

    FOLDERS = {VERSION_1: "v1", VERSION_2: "v2", VERSION_3: "v3"}

    def version_dir(self, version):
        return os.path.join(self.serve, self.url_folder(version))

    def url_folder(self, version):
        return self.FOLDERS[version]

    def _inputs_key(self):
        digest = hashlib.sha256()
        for path in (self.build.content_script, self.build.patch_maker, self.build.fakegame,
                     self.build.map_maker, __file__):
            with open(path, "rb") as f:
                digest.update(f.read())
        digest.update(repr(self.added).encode())
        return digest.hexdigest()

    def make(self):
        """Writes the content unless it is there for the same inputs. True when written."""
        key = self._inputs_key()
        stamp = os.path.join(self.folder, "inputs.sha256")
        if os.path.isfile(stamp) and open(stamp).read() == key:
            return False
        shutil.rmtree(self.folder, ignore_errors=True)
        raw = os.path.join(self.folder, "raw")
        subprocess.run([sys.executable, self.build.content_script, self.build.patch_maker, raw,
                        "--scale", "demo", "--talo", self.build.fakegame], check=True,
                       stdout=subprocess.DEVNULL)
        if self.added:
            rel, size = self.added
            write_seeded(os.path.join(raw, "2", rel), size)
        for number, version in (("1", VERSION_1), ("2", VERSION_2)):
            target = self.version_dir(version)
            shutil.copytree(os.path.join(raw, number), target)
            self.build.wine(self.build.map_maker, "game", winpath(target), version)
        # The idle launcher looks for a pre-download only when the served map names its version.
        published_form(os.path.join(self.version_dir(VERSION_2), MAP_NAME))
        patch_dir = os.path.join(self.version_dir(VERSION_2), "patchs", VERSION_1)
        shutil.copytree(os.path.join(raw, "patches"), patch_dir)
        self.build.wine(self.build.map_maker, "patch_list", winpath(patch_dir), VERSION_1,
                        PATCH_SUFFIX)
        self._make_third(raw)
        shutil.rmtree(raw)
        with open(stamp, "w") as f:
            f.write(key)
        return True

    def _make_third(self, raw):
        """serve/v3: version 3 with the patches from version 2 under patchs/<version 2>/."""
        target = self.version_dir(VERSION_3)
        shutil.copytree(os.path.join(raw, "3"), target)
        self.build.wine(self.build.map_maker, "game", winpath(target), VERSION_3)
        published_form(os.path.join(target, MAP_NAME))
        patch_dir = os.path.join(target, "patchs", VERSION_2)
        shutil.copytree(os.path.join(raw, "patches3"), patch_dir)
        self.build.wine(self.build.map_maker, "patch_list", winpath(patch_dir), VERSION_2,
                        PATCH_SUFFIX)

    def patches_to(self, version, previous):
        """Target path to (md5, size) of the patches from `previous` served with `version`."""
        folder = os.path.join(self.version_dir(version), "patchs", previous)
        return {rel[:-len(PATCH_SUFFIX)]: (md5_file(path), os.path.getsize(path))
                for rel, path in list_files(folder).items() if rel.endswith(PATCH_SUFFIX)}

    def files(self, version):
        """Relative path to (md5, size) of the version's game files, its map included."""
        return {rel: (md5_file(path), os.path.getsize(path))
                for rel, path in list_files(self.version_dir(version), skip_top=("patchs",)).items()}

    def map_md5(self, version):
        return md5_file(os.path.join(self.version_dir(version), MAP_NAME))

    def patches(self):
        """Target path to the size of its patch (version 1 to 2)."""
        folder = os.path.join(self.version_dir(VERSION_2), "patchs", VERSION_1)
        return {rel[:-len(PATCH_SUFFIX)]: os.path.getsize(path)
                for rel, path in list_files(folder).items() if rel.endswith(PATCH_SUFFIX)}


# ---------------------------------------------------------------------------------------------
# Development server

class Server:
    """tools/devserver on a free port, serving the content folder under /cdn/."""

    def __init__(self, build, content, work):
        self.content = content
        self.log_path = os.path.join(work, "requests.jsonl")
        self._stderr = open(os.path.join(work, "devserver.err"), "wb")
        self.proc = subprocess.Popen(
            [sys.executable, build.devserver, "--content", content.serve, "--log", self.log_path,
             "--port", "0", "--stop-on-stdin-eof"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._stderr)
        line = self.proc.stdout.readline().decode().strip()
        if not line.startswith("PORT "):
            self.stop()
            raise Failure("the development server did not start (see devserver.err)")
        self.port = int(line.split()[1])
        self.base = f"http://127.0.0.1:{self.port}"

    def _control(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + "/_control/" + path, data=data,
                                         method="GET" if data is None else "POST")
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.read()

    def serve(self, version, patch_option=2):
        """Points the directory service at the version's CDN folder."""
        cdn = "{base}/cdn/" + self.content.url_folder(version) + "/"
        self._control("config", {"gate": {"DlcAddr": [cdn],
                                           "Others": {"PatchOption": patch_option,
                                                      "DlcAddr": [cdn]}}})

    def offer_pre_download(self, version, next_version, patch_option=2):
        """Like serve(version), and offers next_version for pre-download from its own CDN path:
        /cdn-pre/<folder>/ (the same files as the game CDN's, under another first segment, so the
        request log tells the two apart), named by the pre_download reply and by "PreDlcAddr"."""
        cdn = "{base}/cdn/" + self.content.url_folder(version) + "/"
        pre = self.pre_download_base(next_version)
        self._control("config", {"pre_download": {"info": [{"pc_addr": [pre]}]},
                                 "gate": {"DlcAddr": [cdn],
                                          "Others": {"PatchOption": patch_option,
                                                     "DlcAddr": [cdn], "PreDlcAddr": [pre]}}})

    def pre_download_base(self, version):
        return "{base}/cdn-pre/" + self.content.url_folder(version) + "/"

    def offer_launcher(self, version, launcher_folder, force=True, patch_option=2):
        """Like serve(version), with the launcher's own files (its map launcher_version_map.txt
        and what it lists) served from the content's `launcher_folder`; `force` sets
        "ForceUpdateLauncher", so the update prompt takes no answer."""
        cdn = "{base}/cdn/" + self.content.url_folder(version) + "/"
        others = {"PatchOption": patch_option,
                  "DlcAddr": ["{base}/cdn/" + launcher_folder + "/"]}
        if force:
            others["ForceUpdateLauncher"] = "1"
        self._control("config", {"gate": {"DlcAddr": [cdn], "Others": others}})

    def faults(self, rules):
        self._control("faults", rules)

    def records(self, since=0):
        """Request records with seq > since, in arrival order (read from the log file, which
        gets each record when its reply has ended)."""
        found = []
        try:
            with open(self.log_path, "rb") as f:
                for line in f:
                    if not line.endswith(b"\n"):
                        break
                    record = json.loads(line)
                    if record["seq"] > since:
                        found.append(record)
        except FileNotFoundError:
            pass
        return sorted(found, key=lambda r: r["seq"])

    def last_seq(self):
        records = self.records()
        return records[-1]["seq"] if records else 0

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.terminate()
                self.proc.wait(timeout=10)
        self._stderr.close()


# ---------------------------------------------------------------------------------------------
# The fake game's log

class GameLog:
    def __init__(self, path):
        self.path = path

    def clear(self):
        if os.path.exists(self.path):
            os.remove(self.path)

    def lines(self):
        try:
            with open(self.path, "rb") as f:
                return f.read().decode("utf-8", errors="replace").splitlines()
        except FileNotFoundError:
            return []

    def value(self, word):
        """The rest of the last line starting with `word `, or None."""
        for line in reversed(self.lines()):
            if line.startswith(word + " "):
                return line[len(word) + 1:]
        return None

    def has(self, line):
        return line in self.lines()


# ---------------------------------------------------------------------------------------------
# launcher.exe

class Launcher:
    """launcher.exe in a run folder of its own, pointed at the server by save/setting.json."""

    def __init__(self, build, run_dir, server, output):
        self.build = build
        self.run = run_dir
        self.server = server
        self.game_dir = os.path.join(run_dir, GAME_FOLDER)
        # Beside the run folder, so that the game folder holds the game only.
        self.game_log = GameLog(run_dir + "-game.log")
        self.trace = run_dir + "-trace.txt"
        self.output = output
        self.proc = None
        self.mark = 0
        self.ui = Ui(build, os.path.dirname(os.path.abspath(run_dir)))

    def prepare(self):
        """A fresh run folder: the launcher, its service overrides, nothing installed."""
        shutil.rmtree(self.run, ignore_errors=True)
        for old in glob.glob(glob.escape(self.trace) + "*"):
            os.remove(old)
        os.makedirs(os.path.join(self.run, "save"))
        shutil.copy2(self.build.launcher, os.path.join(self.run, "launcher.exe"))
        base = self.server.base
        with open(os.path.join(self.run, "save", "setting.json"), "w") as f:
            json.dump({"GateURLs": [base + "/gate/"], "TrackURL": base + "/track/json_track"}, f)

    def start(self):
        """Starts launcher.exe and waits for its main window."""
        self.game_log.clear()
        # An earlier start's trace is kept beside it (.1 the first), for a failure's story.
        if os.path.exists(self.trace):
            n = 1
            while os.path.exists(f"{self.trace}.{n}"):
                n += 1
            os.replace(self.trace, f"{self.trace}.{n}")
        # The test seam lets the demo press the launcher's own message boxes.
        env = dict(os.environ, TVL_FAKEGAME_LOG=winpath(self.game_log.path),
                   TVL_STARTUP_TRACE=winpath(self.trace), TVL_UI_TEST_SEAM="1")
        self.mark = self.server.last_seq()
        self.proc = subprocess.Popen(["wine", os.path.join(self.run, "launcher.exe")], cwd=self.run,
                                     env=env, stdin=subprocess.DEVNULL, stdout=self.output,
                                     stderr=subprocess.STDOUT)
        if self.build.drive("wait-window", 60000) != 0:
            raise Failure("no main window appeared")

    def wait_for_trace(self, step, timeout_s=30):
        """Waits until the launcher's start-up trace records `step`."""
        if self.build.drive("wait-file", winpath(self.trace), step, timeout_s * 1000) != 0:
            raise Failure(f"the launcher never recorded {step!r}")

    def _requested(self, text, since):
        return any(text in r["path"] for r in self.server.records(since))

    def _game_phase_began(self, since):
        """The game phase has asked the directory service since `since`. The launcher's own
        check at start-up asks first and then for its map; the idle state's pre-download poll
        asks after a pre_download request; any other request for the CDN addresses after the
        check is the game phase's."""
        records = self.server.records(self.mark)
        checked = False
        previous = ""
        for r in records:
            path = r["path"]
            if path.endswith("/launcher_version_map.txt"):
                checked = True
            # Reports go out on their own and may fall between any two requests; the poll's
            # request for the addresses comes straight after its pre_download requests, while
            # an accepted offer's downloads from the pre-download CDN end such a run.
            if path.startswith("/track/"):
                continue
            if (checked and r["seq"] > since and "get/urls" in path
                    and "pre_download" not in previous):
                return True
            previous = path
        return False

    def click_game_button(self, timeout_s=90, expect=None):
        """Shows the window from the tray when it is hidden, waits until the game button is
        enabled (the flow at rest) and clicks it, until the game phase asks the directory
        service. DOWNLOAD installs and plays, START checks and plays, UPDATE and CONTINUE update
        and play. A flow that an interrupted download or an automatic update starts by itself
        (the button reads CONTINUE or UPDATE for a moment) takes no click. Returns (the button's
        text id when clicked or None, the time of the click or of the first look)."""
        self.game_log.clear()
        self.clicked_caption = ""
        if not self.ui.shown():
            self.show_from_tray(timeout_s)
        since = self.server.last_seq()
        entered = time.monotonic()
        deadline = entered + timeout_s
        clicked = None
        text_id = None
        offered = {}
        while time.monotonic() < deadline:
            if self._game_phase_began(since) or self.game_log.value("start") is not None:
                return (text_id, clicked) if clicked else (None, entered)
            if self.proc is not None and self.proc.poll() is not None:
                raise Failure(f"launcher.exe ended ({self.proc.returncode}) before the game "
                              f"phase began")
            tree = self.ui.tree()
            enabled = self.ui.game_button(tree) if tree else None
            now = time.monotonic()
            if enabled and (clicked is None or now > clicked + 3):
                # CONTINUE and UPDATE may start by themselves: a moment to see that first.
                first_seen = offered.setdefault(enabled, now)
                if enabled in (CONTINUE_GAME, UPDATE_GAME) and now < first_seen + 2:
                    time.sleep(0.05)
                    continue
                if expect and enabled not in expect:
                    raise Failure(f"the game button reads {enabled}, not {' or '.join(expect)}")
                text_id, clicked = enabled, time.monotonic()
                # What the player read on it, for the step's line.
                self.clicked_caption = (find(tree, "btn_game") or {}).get("text", "")
                self.ui.click("btn_game", tree=tree)
                # The log is quicker to read than the window: look there first for a while.
                while time.monotonic() < clicked + 3:
                    if self._game_phase_began(since):
                        return text_id, clicked
                    time.sleep(0.01)
            time.sleep(0.05)
        raise Failure("the game phase never began (the game button "
                      + ("was clicked)" if clicked else "never came to rest)"))

    def show_from_tray(self, timeout_s=90):
        """The tray icon's double click: the window shows and, when nothing runs, checks the
        launcher's own files. Waits until that check has asked for the launcher's map and the
        flow rests again; returns the game button's text id."""
        since = self.server.last_seq()
        self.ui.tray_double_click()
        deadline = time.monotonic() + timeout_s
        while not self.ui.shown():
            if time.monotonic() > deadline:
                raise Failure("the tray's double click did not show the main window")
            time.sleep(0.1)
        while not self._requested("launcher_version_map.txt", since):
            if time.monotonic() > deadline or (self.proc and self.proc.poll() is not None):
                raise Failure("the window shown from the tray never checked the launcher")
            time.sleep(0.05)
        return self.ui.wait_at_rest("the launcher at rest after its check",
                                    timeout_s=max(1.0, deadline - time.monotonic()))

    def request_install_and_play(self, timeout_s=90):
        """The player's click on the game button (see click_game_button). Returns the time of the
        click that was taken up."""
        return self.click_game_button(timeout_s)[1]

    def wait_for_game(self, map_md5, timeout_s=90):
        """Waits until the fake game runs with the map's digest on its command line."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.game_log.has("ready"):
                command_line = self.game_log.value("start") or ""
                if map_md5 not in command_line.split():
                    raise Failure(f"the game started with {command_line!r}, not the map's "
                                  f"digest {map_md5}")
                return command_line
            if self.proc.poll() is not None:
                raise Failure(f"launcher.exe ended ({self.proc.returncode}) before the game ran")
            time.sleep(0.02)
        raise Failure("the game did not start")

    def close_game(self):
        if not self.game_log.has("ready") or self.game_log.has("exit"):
            return
        # The driver waits until the game's process has let go of its instance: the "exit"
        # line comes before that, and a game still ending counts as running, so a START
        # clicked then would rightly meet the "too many games" box (seen on a loaded machine).
        if self.build.drive("close-game", 60000, timeout_s=90) != 0:
            raise Failure("the game did not close within 60 s")
        if not self.game_log.has("exit"):
            raise Failure("the game closed without its exit line")

    def kill_game(self):
        """Ends every running game at once, also one that the launcher was still starting."""
        if self.build.drive("end-game", 30000) != 0:
            raise Failure("a game could not be ended")

    def kill(self):
        """Ends launcher.exe at once (SIGKILL to its process, as a crash or power cut)."""
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
        if self.proc:
            self.proc.wait(timeout=30)
        # Until the system has dropped the window, a new start would find the old instance.
        self.build.drive("wait-gone", 30000)

    def exit_by_tray(self):
        """Chooses the tray menu's "Exit" once, as a player does; the driver fails unless the
        launcher's process has ended, and its main window must be gone with it."""
        self.ui.tray_menu(TRAY_EXIT)
        if self.build.drive("wait-gone", 10000) != 0:
            raise Failure("the main window is still there after the tray menu's Exit")

    def exit(self):
        """Ends the launcher by the tray menu's "Exit" and returns its exit status."""
        self.exit_by_tray()
        try:
            return self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("launcher.exe did not end") from None


class Session:
    """The development server and launcher.exe for one script run, the launcher's output going to
    launcher.out in `work`. close() ends the game, the launcher and the server, whatever state a
    failed run left them in."""

    def __init__(self, build, content, work):
        self.server = Server(build, content, work)
        self.output = open(os.path.join(work, "launcher.out"), "wb")
        self.launcher = Launcher(build, os.path.join(work, "run"), self.server, self.output)

    def close(self):
        self.launcher.kill_game()
        if self.launcher.proc is None or self.launcher.proc.poll() is not None:
            # A launcher that its self-update restarted is not this script's child.
            self.launcher.build.drive("end-process", "launcher.exe", REPLACEMENT_COPY)
        self.launcher.kill()
        self.server.stop()
        self.output.close()


# ---------------------------------------------------------------------------------------------
# The launcher's self-update

LAUNCHER_FOLDER = "launcher"
REPLACEMENT_COPY = "launcher_temp.exe"


class NoticeConfirmer:
    """While a forced self-update is under way (a `with` block), presses the update notice's
    confirm button whenever the notice shows, as a player would: the launcher tells before it
    restarts. Runs on a thread of its own, so the caller may wait for other things."""

    def __init__(self, build):
        self.build = build
        self.confirmed = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            try:
                if self.build.drive("ui-click", "btn_yes", MESSAGE_BOX, timeout_s=20) == 0:
                    self.confirmed += 1
            except subprocess.SubprocessError:
                pass
            self._stop.wait(0.2)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(timeout=60)
        return False


# The version the new launcher's map gives it.
NEW_LAUNCHER_VERSION = "1.0.1"


def running_programs(name, prefix=None):
    """Process ids of the Windows programs running from an executable called `name` (any case)
    in the Wine prefix `prefix` (by default this session's), read from the host's process
    table: a launcher.exe of another prefix on the same machine is none of the demo's."""
    prefix = os.path.realpath(prefix or os.environ["WINEPREFIX"])
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                first = f.read().split(b"\0", 1)[0].decode(errors="replace")
            if first.replace("\\", "/").rsplit("/", 1)[-1].lower() != name.lower():
                continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        for variable in environment:
            if variable.startswith(b"WINEPREFIX="):
                if os.path.realpath(variable[11:].decode(errors="replace")) == prefix:
                    found.append(int(entry))
                break
    return found


def make_new_launcher(build, content, tag=NEW_LAUNCHER_VERSION):
    """serve/launcher: the built launcher.exe with bytes appended (a new digest; Windows ignores
    bytes after the image) and the launcher map that lists it. Returns its digest."""
    folder = os.path.join(content.serve, LAUNCHER_FOLDER)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    path = os.path.join(folder, "launcher.exe")
    with open(build.launcher, "rb") as f:
        data = f.read() + b"TVL-DEMO-LAUNCHER-" + tag.encode() + bytes(41)
    with open(path, "wb") as f:
        f.write(data)
    md5 = md5_file(path)
    with open(os.path.join(folder, "launcher_version_map.txt"), "w") as f:
        json.dump({"list": {"launcher.exe": {"md5": md5, "size": len(data)}},
                   "version": tag}, f, indent=1)
    return md5


# ---------------------------------------------------------------------------------------------
# Wine's server

def _wine_server_pid():
    """The process id of this session's wineserver (it works in a folder named after the
    prefix's device and inode), or None."""
    prefix = os.stat(os.environ["WINEPREFIX"])
    folder = "server-%x-%x" % (prefix.st_dev, prefix.st_ino)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if (os.readlink(f"/proc/{entry}/cwd").endswith("/" + folder)
                    and b"wineserver" in open(f"/proc/{entry}/cmdline", "rb").read()):
                return int(entry)
        except OSError:
            continue
    return None


def files_held_by_wine(folder):
    """Files below `folder` that this session's wineserver holds open."""
    pid = _wine_server_pid()
    held = []
    if pid is None:
        return held
    root = os.path.abspath(folder) + "/"
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return held
    for fd in fds:
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith(root):
            held.append(target[len(root):])
    return sorted(held)


def restart_wine():
    """Stops this session's wineserver (and every Windows process of the prefix) and starts
    it again, as a reboot would."""
    env = dict(os.environ)
    for command in (["wineserver", "-k"], ["wineserver", "-w"], ["wineserver", "-p"],
                    ["wine", "cmd.exe", "/c", "exit"]):
        subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)


# ---------------------------------------------------------------------------------------------
# Checks

def check_installed(launcher, expected):
    """Problems of a finished run: the game folder must hold exactly `expected` (relative path
    to md5; the game's own "save" folder aside), and nothing unfinished may be left anywhere in
    the run folder (temporary maps, the apply list, downloads, patches, resume files,
    write-through temporaries)."""
    problems = []
    actual = list_files(launcher.game_dir, skip_top=("save",))
    for rel, md5 in sorted(expected.items()):
        if rel not in actual:
            problems.append(f"missing {rel}")
        elif md5_file(actual[rel]) != md5:
            problems.append(f"wrong content {rel}")
    for rel in sorted(set(actual) - set(expected)):
        problems.append(f"stray {GAME_FOLDER}/{rel}")
    for rel in sorted(list_files(os.path.join(launcher.run, "update"))):
        problems.append(f"left in update/: {rel}")
    for rel in sorted(list_files(launcher.run, skip_top=(GAME_FOLDER, "update"))):
        name = os.path.basename(rel)
        if name.endswith(STRAY_SUFFIXES) or name in STRAY_NAMES:
            problems.append(f"stray {rel}")
    return problems


def human(size):
    for unit in ("bytes", "KB", "MB", "GB"):
        if size < 1024 or unit == "GB":
            return f"{size} {unit}" if unit == "bytes" else f"{size:.1f} {unit}"
        size /= 1024.0
