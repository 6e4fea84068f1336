"""The settings window, shown through the real launcher window (run by scripts/lib/demo.py).

A launcher of its own (run folder "run-settings", so the demo's own installation is left as it
was) installs version 3 of the demo game and starts the update to version 4, which is version 3
and one large file, served slowly enough to be still running while the player clicks. Then the
settings window is opened by the main window's settings button; German, start with Windows and
a download limit are chosen and typed as a player would, and the window is confirmed. Shown:
"EnvConfig.json", the Run value in the registry, and the running transfer's rate falling to the
new limit (the download page's speed text). Each page of the settings window is saved in German
and in Arabic. The launcher is restarted and shows the settings kept. Last the settings go back
(English, no limit, no start with Windows), the update finishes, that launcher ends, and the
demo's own launcher is started again, serving version 1 as before.

Everything goes through tvl_driver and the test seam: trees, renders, clicks at a control's
centre, the wheel and typing, all as real input (the system hit-tests each, as for a player).
Standard library only.
"""

import json
import os
import random
import re
import shutil
import subprocess
import tempfile
import time

import demo_kit as kit

# The main window's show request (wParam 1: and the game update) and the published state type
# of the flow at rest.
SHOW_MAIN_WINDOW = 2026
IDLE_STATE = 7
SETTINGS_WINDOW = "SettingForm"
LANGUAGE_LIST = "ComboWnd"
VERSION_4 = "10077_4_0"
# Only this file differs from version 3, and it is smaller than one download segment (32 MiB):
# the update is one transfer.
BIG_FILE = "data/stream.pak"
BIG_SIZE = 31 << 20
# The server's pace for it, so that it still runs while the settings are clicked (some five
# minutes: a machine with every core busy took more than three for the clicks before the
# confirm), and a limit well below it.
SERVED_RATE = 110_000
LIMIT_KB = 200
# What one transfer gets of a limit (the five that may run at once share it).
PER_TRANSFER = LIMIT_KB * 204

GERMAN, ARABIC, ENGLISH = "Deutsch", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "English"
ARABIC_ROW = 15  # the language list's row of Arabic
GERMAN_INDEX = 15  # the language index of German ("languageType")

RUN_KEYS = (r"HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Run",
            r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run")
RUN_VALUE = "TVLLauncher"
SPEED = re.compile(r"([0-9.]+)\s*(G|M|KB)/S")


def driver(build, *args, timeout_s=60):
    """tvl_driver's exit code and what it printed (UTF-8)."""
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(["wine", build.driver, *[str(a) for a in args]],
                              stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                              timeout=timeout_s).returncode
        out.seek(0)
        return code, out.read().decode("utf-8", errors="replace")


def do(build, *args):
    if driver(build, *args)[0] != 0:
        raise kit.Failure("tvl_driver " + " ".join(str(a) for a in args) + " failed")


def value(build, name, field, window):
    code, text = driver(build, "ui-value", name, field, window)
    return text.rstrip("\n") if code == 0 else None


def speed_of(text):
    """Bytes per second of a speed text ("%5.2fKB/S" and the like), or None."""
    match = SPEED.search(text or "")
    if not match:
        return None
    return float(match.group(1)) * {"G": 1 << 30, "M": 1 << 20, "KB": 1 << 10}[match.group(2)]


def download_speed(build):
    return value(build, "text_download_speed", "text", kit.MAIN_WINDOW)


def measure_rate(build, percents, timeout_s=90):
    """Bytes per second of the running update, from the time its progress bar takes for
    `percents` whole percent steps (timed from one step to another, so the polling's own
    pace matters little)."""
    def read():
        text = value(build, "progress", "value", kit.MAIN_WINDOW)
        return int(text) if text and text.isdigit() else None

    deadline = time.monotonic() + timeout_s
    first = read()
    while read() == first:
        if time.monotonic() > deadline:
            raise kit.Failure(f"the update's progress did not move from {first} %")
    started, at = time.monotonic(), read()
    now = at
    while now is None or now < at + percents:
        if time.monotonic() > deadline:
            raise kit.Failure("the update's progress stopped moving")
        now = read()
    return (now - at) / 100.0 * BIG_SIZE / (time.monotonic() - started)


def make_version_4(build, content):
    """serve/v4: version 3's files and BIG_FILE, its map by the launcher's map maker."""
    folder = os.path.join(content.serve, "v4")
    big = os.path.join(folder, BIG_FILE)
    if os.path.isfile(os.path.join(folder, kit.MAP_NAME)) and os.path.isfile(big) and \
            os.path.getsize(big) == BIG_SIZE:
        return
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(content.version_dir(kit.VERSION_3), folder,
                    ignore=shutil.ignore_patterns("patchs", kit.MAP_NAME))
    os.makedirs(os.path.dirname(big), exist_ok=True)
    with open(big, "wb") as f:
        f.write(random.Random(4).randbytes(BIG_SIZE))
    build.wine(build.map_maker, "game", kit.winpath(folder), VERSION_4)


def serve_version_4(server, rate):
    cdn = "{base}/cdn/v4/"
    server._control("config", {"gate": {"DlcAddr": [cdn],
                                         "Others": {"PatchOption": 0, "DlcAddr": [cdn]}}})
    server.faults([{"path": "/cdn/v4/" + BIG_FILE, "rate": rate}] if rate else [])


def wait_state(build, what, timeout_ms=120000):
    # The driver waits; the program start around it gets a little longer.
    if build.drive("wait-state", IDLE_STATE, timeout_ms, timeout_s=timeout_ms / 1000 + 30) != 0:
        raise kit.Failure(f"{what}: the launcher did not come to rest")


def open_settings(ui):
    # The main window takes the click once a settings window before has gone and it has
    # re-texted itself in a newly chosen language.
    deadline = time.monotonic() + 30
    while ui.tree(SETTINGS_WINDOW) is not None:
        if time.monotonic() > deadline:
            raise kit.Failure("the settings window before never went")
        time.sleep(0.2)
    tree = ui.wait(lambda t: kit.find(t, "btn_settings") and kit.find(t, "btn_settings").get(
        "enabled") and t, "the main window's settings button")
    ui.click("btn_settings", tree=tree)
    return ui.wait(lambda t: kit.find(t, "btn_confirm") and t, "the settings window",
                   SETTINGS_WINDOW)


def choose_language(build, ui, text):
    """Opens the language list, wheels it until the row showing `text` is inside it, clicks it."""
    scroll_into_view(build, ui, "combo_set_language")
    ui.click("combo_set_language", window=SETTINGS_WINDOW)
    for notches in [0] + [2] * 8 + [-2] * 16:
        tree = wheel(build, ui, "language_rows", notches, LANGUAGE_LIST) if notches \
            else ui.wait_window(LANGUAGE_LIST)
        rows = kit.find(tree, "language_rows")
        row = next((node for node, shown, _ in kit.walk(rows) if shown
                    and node.get("text") == text), None) if rows else None
        if row and rows["rect"][1] <= row["rect"][1] and row["rect"][3] <= rows["rect"][3]:
            ui.click_node(row, LANGUAGE_LIST)
            return
    raise kit.Failure(f"the language list never showed {text}")


def wheel(build, ui, name, notches, window):
    """Turns the real wheel over the control `name`; returns the window's tree once the scroll
    has come to rest (the driver waits for that)."""
    do(build, "ui-wheel", name, notches, window)
    return ui.wait_window(window)


def scroll_into_view(build, ui, name):
    """Wheels the settings pages until the control `name` lies inside their view."""
    for _ in range(20):
        tree = ui.tree(SETTINGS_WINDOW)
        view, control = kit.find(tree, "setting_pages"), kit.find(tree, name)
        if view and control and view["rect"][1] <= control["rect"][1] \
                and control["rect"][3] <= view["rect"][3]:
            return
        down = control and view and control["rect"][3] > view["rect"][3]
        wheel(build, ui, "setting_pages", 1 if down else -1, SETTINGS_WINDOW)
    raise kit.Failure(f"{name} never came into view")


def run_value():
    """The Run value as the registry shows it, or None."""
    for key in RUN_KEYS:
        result = subprocess.run(["wine", "reg", "query", key, "/v", RUN_VALUE],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        for line in result.stdout.decode("utf-8", errors="replace").splitlines():
            if RUN_VALUE in line:
                return key + ": " + " ".join(line.split())
    return None


def saved_settings(launcher):
    """The saved settings and a line showing them; none while the file is missing or being
    written."""
    try:
        with open(os.path.join(launcher.run, "save", "EnvConfig.json"), encoding="utf-8") as f:
            saved = json.load(f)
    except (OSError, ValueError):
        saved = {}
    keys = ("languageType", "automaticStart", "downloadLimit", "downloadSpeed")
    return saved, ", ".join(f"{k} {saved.get(k)!r}" for k in keys)


def save_pages(steps, ui, language):
    """Each settings page, its tab clicked and the pages scrolled to it."""
    for page, name in enumerate(("general", "resources", "version")):
        ui.click(str(page), window=SETTINGS_WINDOW)
        time.sleep(1.0)  # the pages' scroll animation
        steps.step(f"settings-{language}-{name}", f"the settings window's {name} page")
        steps.render(SETTINGS_WINDOW)


def show_settings(steps, build, content, server, launcher):
    """The settings window, as the module says. `launcher` (the demo's) runs and is at rest;
    it is ended here and started again at the end."""
    launcher.exit()
    mine = kit.Launcher(build, os.path.join(os.path.dirname(launcher.run), "run-settings"),
                        server, launcher.output)
    try:
        run_settings(steps, build, content, server, mine)
    except BaseException:
        mine.kill()
        raise
    server.serve(kit.VERSION_1)
    launcher.start()
    launcher.ui.wait_at_rest("the demo's launcher again")


def run_settings(steps, build, content, server, mine):
    """The steps on the settings launcher `mine`, from its first start to its exit."""
    ui = mine.ui
    mine.prepare()
    server.serve(kit.VERSION_3)
    mine.start()
    wait_state(build, "the settings launcher's start")
    if build.drive("post", SHOW_MAIN_WINDOW, 1, 0) != 0:
        raise kit.Failure("could not ask for the install")
    deadline = time.monotonic() + 120
    while not os.path.isfile(os.path.join(mine.game_dir, kit.MAP_NAME)):
        if time.monotonic() > deadline:
            raise kit.Failure("version 3 was not installed for the settings")
        time.sleep(0.2)
    wait_state(build, "the install of version 3")

    # The update to version 4, under way.
    make_version_4(build, content)
    serve_version_4(server, SERVED_RATE)
    if build.drive("post", SHOW_MAIN_WINDOW, 1, 0) != 0:
        raise kit.Failure("could not ask for the update")
    deadline = time.monotonic() + 60
    while not speed_of(download_speed(build)):
        if time.monotonic() > deadline:
            raise kit.Failure(f"the update to {VERSION_4} never showed a speed")
        time.sleep(0.5)
    before = measure_rate(build, 6)
    steps.step("settings-update-running",
               f"the update to {VERSION_4} fetches {BIG_FILE} ({kit.human(BIG_SIZE)}, served at "
               f"{SERVED_RATE:,} bytes/s): {before:,.0f} bytes/s by its progress bar, speed text "
               f"{download_speed(build)!r}")
    steps.render()

    # German, start with Windows and the limit, confirmed.
    open_settings(ui)
    choose_language(build, ui, GERMAN)
    ui.click("checkbox_start", window=SETTINGS_WINDOW)
    scroll_into_view(build, ui, "text_speed")
    ui.click("option_limit_speed", window=SETTINGS_WINDOW)
    do(build, "ui-type", "text_speed", LIMIT_KB, SETTINGS_WINDOW)
    # A loaded machine takes the keys slowly, and the confirm button is off while the field
    # holds a speed below the range ("2", "20"): on once the whole number is in.
    ui.wait(lambda t: kit.find(t, "text_speed") and kit.find(t, "text_speed").get("text") ==
            str(LIMIT_KB) and kit.find(t, "btn_confirm") and
            kit.find(t, "btn_confirm").get("enabled") and t,
            f"{LIMIT_KB} in the speed field", window=SETTINGS_WINDOW)
    steps.step("settings-chosen", f"{GERMAN}, start with Windows and {LIMIT_KB} KB/s typed in")
    steps.render(SETTINGS_WINDOW)
    ui.click("btn_confirm", window=SETTINGS_WINDOW)
    confirmed = time.monotonic()

    # The click returns once pressed; the launcher saves when it handles it, on a busy
    # machine some time later.
    def holds_confirmed(saved):
        return saved.get("languageType") == GERMAN_INDEX and saved.get("automaticStart") and \
            saved.get("downloadLimit") and saved.get("downloadSpeed") == LIMIT_KB
    saved, shown = saved_settings(mine)
    while not holds_confirmed(saved) and time.monotonic() < confirmed + 30:
        time.sleep(0.2)
        saved, shown = saved_settings(mine)
    if not holds_confirmed(saved):
        raise kit.Failure(f"EnvConfig.json does not hold the confirmed settings: {shown}")
    print(f"  confirmed; save/EnvConfig.json: {shown}")
    run = run_value()
    if not run:
        raise kit.Failure("no Run value after start with Windows was chosen")
    print(f"  Run value: {run}")

    # The same transfer, at the new limit.
    time.sleep(2.0)  # what the sockets held already
    after = measure_rate(build, 4)
    # The bar moves when the launcher reports progress, so the timing is a little coarse. On a
    # busy machine the transfer runs below the served rate before the limit too, so the slowing
    # is measured against what it really ran at.
    if after > PER_TRANSFER * 1.35 or after > before * 0.8:
        raise kit.Failure(f"the running transfer did not slow to the limit: {after:,.0f} "
                          f"bytes/s after {before:,.0f}")
    steps.step("settings-limited", f"the running transfer after the confirm: {after:,.0f} bytes/s "
               f"by its progress bar (the limit gives one transfer {PER_TRANSFER:,} bytes/s; "
               f"{before:,.0f} before); the main window in German")
    steps.render()

    # Each page in German, then in Arabic.
    open_settings(ui)
    save_pages(steps, ui, "de")
    choose_language(build, ui, ARABIC)
    ui.click("btn_confirm", window=SETTINGS_WINDOW)
    open_settings(ui)
    save_pages(steps, ui, "ar")
    ui.click("btn_cancel", window=SETTINGS_WINDOW)

    # Restarted, the launcher keeps them.
    mine.exit()
    mine.start()
    ui.wait(lambda t: kit.find(t, "btn_settings"), "the restarted main window")
    open_settings(ui)
    kept = {"language row": value(build, "combo_set_language", "cursel", SETTINGS_WINDOW),
            "start with Windows": value(build, "checkbox_start", "selected", SETTINGS_WINDOW),
            "limit on": value(build, "option_limit_speed", "selected", SETTINGS_WINDOW),
            "limit": value(build, "text_speed", "text", SETTINGS_WINDOW)}
    steps.step("settings-kept", "after a restart: save/EnvConfig.json " + saved_settings(mine)[1]
               + "; the window shows " + ", ".join(f"{k} {v}" for k, v in kept.items()))
    steps.render(SETTINGS_WINDOW)
    if kept != {"language row": str(ARABIC_ROW), "start with Windows": "true",
                "limit on": "true", "limit": str(LIMIT_KB)}:
        raise kit.Failure(f"the settings were not kept: {kept}")

    # Put back; the update then finishes.
    choose_language(build, ui, ENGLISH)
    ui.click("checkbox_start", window=SETTINGS_WINDOW)
    scroll_into_view(build, ui, "option_nolimit_speed")
    ui.click("option_nolimit_speed", window=SETTINGS_WINDOW)
    ui.click("btn_confirm", window=SETTINGS_WINDOW)
    serve_version_4(server, None)
    # The transfer the restart resumed keeps the pace it was served at: the rest of the file may
    # take up to five minutes.
    wait_state(build, f"the update to {VERSION_4}", 480000)
    # The update the restart continued by itself plays at its end, as a continue does: that
    # game is closed, so that the demo's own launcher finds none running.
    deadline = time.monotonic() + 30
    while not mine.game_log.has("ready") and time.monotonic() < deadline:
        time.sleep(0.2)
    played = mine.game_log.has("ready")
    mine.close_game()
    if build.drive("end-game", 30000) != 0:
        raise kit.Failure("a game of the settings launcher could not be ended")
    if run_value():
        raise kit.Failure("the Run value is still there after start with Windows was cleared")
    print(f"  put back ({saved_settings(mine)[1]}); the update to {VERSION_4} finished"
          + ("; the game it started was closed" if played else "") + "; no Run value")
    mine.exit()
