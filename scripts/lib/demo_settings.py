"""The settings window, used by the player while the update to version 2 runs (run by
scripts/lib/demo.py).

Version 2 adds one large file (STREAM_FILE), served slowly enough to be still running while the
player clicks. The game button starts the update; the settings window is opened by the main
window's settings button; German, start with Windows and a download limit are chosen and typed
as a player would, and the window is confirmed. Shown: "EnvConfig.json", the Run value in the
registry, the running transfer's rate falling to the new limit, the main window in German and
each page of the settings window in German. Then the player puts them back in a step of its
own (English, no limit, no start with Windows): the main window is English again and the
transfer runs at its former pace until the update ends and the game starts.

Everything goes through tvl_driver and the test seam: trees, renders, clicks at a control's
centre, the wheel and typing, all as real input (the system hit-tests each, as for a player).
Standard library only.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time

import demo_kit as kit

SETTINGS_WINDOW = "SettingForm"
LANGUAGE_LIST = "ComboWnd"
# The file version 2 adds, smaller than one download segment (32 MiB): it comes in one transfer.
STREAM_FILE = "Data/stream.pak"
STREAM_SIZE = 30 << 20
# The server's pace for it, so that it still runs while the settings are clicked (some five
# minutes at most), and a limit well below it.
SERVED_RATE = 100_000
LIMIT_KB = 200
# What one transfer gets of a limit (the five that may run at once share it).
PER_TRANSFER = LIMIT_KB * 204

GERMAN, ENGLISH = "Deutsch", "English"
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


UNITS = {"G": 1 << 30, "M": 1 << 20, "KB": 1 << 10}
PERCENT = re.compile(r"([0-9]+\.[0-9]+)\s*%|%\s*([0-9]+\.[0-9]+)")
TOTAL = re.compile(r"/\s*([0-9.]+)\s*(G|M|KB)\s*\)")
# How far the speed shown may be from the rate the sizes shown give.
SPEED_TOLERANCE = 0.2


def progress_of(tree):
    """The download page's percentage and total in bytes, read off its sizes text
    ("12.34% (3.81M/30.88M)"), or None."""
    text = kit.label(tree, "text_download_info")
    percent, total = PERCENT.search(text), TOTAL.search(text)
    if not percent or not total:
        return None
    return (float(percent.group(1) or percent.group(2)),
            float(total.group(1)) * UNITS[total.group(2)])


def measure_speed(ui, seconds=8.0, timeout_s=90):
    """Bytes per second of the running download, read off the sizes the download page shows:
    from one change of its text to the first change at least `seconds` later. The page changes
    it once a second, with the speed, so the polling's pace matters little."""
    deadline = time.monotonic() + timeout_s
    last = start = None
    while True:
        if time.monotonic() > deadline:
            raise kit.Failure("the download page's sizes stopped moving")
        tree = ui.tree()
        reading = progress_of(tree) if tree else None
        now = time.monotonic()
        if reading is None:
            continue
        if last is not None and reading != last:
            if start is None:
                start = (now, reading)
            elif now >= start[0] + seconds:
                return ((reading[0] - start[1][0]) / 100.0 * reading[1] / (now - start[0]))
        last = reading


def speed_beside(tree, measured):
    """The speed the picture's page shows beside the measured one; a Failure when they differ
    by more than SPEED_TOLERANCE."""
    text = kit.label(tree, "text_download_speed")
    shown = speed_of(text)
    if shown is None or abs(shown - measured) > SPEED_TOLERANCE * measured:
        raise kit.Failure(f"the speed shown {text!r} is not the {measured:,.0f} bytes/s the "
                          f"sizes shown give")
    return f"speed shown {text!r} ({shown:,.0f} bytes/s), {measured:,.0f} bytes/s by the sizes shown"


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


def wait_saved(launcher, check, what, timeout_s=30):
    """The click returns once pressed; the launcher saves when it handles it, on a busy machine
    some time later. Returns the line showing the saved settings."""
    deadline = time.monotonic() + timeout_s
    saved, shown = saved_settings(launcher)
    while not check(saved) and time.monotonic() < deadline:
        time.sleep(0.2)
        saved, shown = saved_settings(launcher)
    if not check(saved):
        raise kit.Failure(f"EnvConfig.json does not hold {what}: {shown}")
    return shown


def choose(build, ui, language, start_with_windows, limit):
    """In the open settings window: the language by its row, the start-with-Windows box
    clicked when it is not as wanted, and the limit typed in (or "no limit" chosen)."""
    choose_language(build, ui, language)
    set_start_with_windows(build, ui, start_with_windows)
    choose_limit(build, ui, limit)


def set_start_with_windows(build, ui, on):
    if value(build, "checkbox_start", "selected", SETTINGS_WINDOW) != ("true" if on else "false"):
        ui.click("checkbox_start", window=SETTINGS_WINDOW)
        ui.wait(lambda t: kit.find(t, "checkbox_start") and
                bool(kit.find(t, "checkbox_start").get("selected")) == on and t,
                "start with Windows " + ("ticked" if on else "cleared"), window=SETTINGS_WINDOW)


def choose_limit(build, ui, limit):
    """The limit typed in, or "no limit" chosen."""
    if limit:
        scroll_into_view(build, ui, "text_speed")
        ui.click("option_limit_speed", window=SETTINGS_WINDOW)
        do(build, "ui-type", "text_speed", limit, SETTINGS_WINDOW)
        # A loaded machine takes the keys slowly, and the confirm button is off while the field
        # holds a speed below the range ("2", "20"): on once the whole number is in.
        ui.wait(lambda t: kit.find(t, "text_speed") and kit.find(t, "text_speed").get("text") ==
                str(limit) and kit.find(t, "btn_confirm") and
                kit.find(t, "btn_confirm").get("enabled") and t,
                f"{limit} in the speed field", window=SETTINGS_WINDOW)
    else:
        scroll_into_view(build, ui, "option_nolimit_speed")
        ui.click("option_nolimit_speed", window=SETTINGS_WINDOW)


def update_with_settings(steps, build, launcher):
    """The update to version 2 started by the game button (version 2 served, STREAM_FILE sent
    slowly) and the settings changed while it runs, as the module says. Returns the game
    button's text id and the time of its click; the update goes on to start the game."""
    ui = launcher.ui
    text_id, clicked = launcher.click_game_button(expect=(kit.START_GAME, kit.UPDATE_GAME))
    deadline = time.monotonic() + 60
    while not speed_of(download_speed(build)):
        if time.monotonic() > deadline:
            raise kit.Failure(f"the update to {kit.VERSION_2} never showed a speed")
        time.sleep(0.5)
    before = measure_speed(ui)
    started = (f"the game button {launcher.clicked_caption!r} updates" if text_id
               else "an update that started by itself goes")
    steps.shot("update-running", lambda t:
               f"{started} to {kit.VERSION_2}, "
               f"fetching {STREAM_FILE} ({kit.human(STREAM_SIZE)}, served at {SERVED_RATE:,} "
               f"bytes/s): {speed_beside(t, before)}")

    # German, start with Windows and the limit, confirmed.
    open_settings(ui)
    choose_language(build, ui, GERMAN)
    set_start_with_windows(build, ui, True)
    scroll_into_view(build, ui, "combo_set_language")

    def language_chosen(t):
        if not (kit.find(t, "checkbox_start") or {}).get("selected"):
            raise kit.Failure("start with Windows is not ticked in the picture")
        return (f"the settings button, while the update runs: the language list reads "
                f"{kit.label(t, 'combo_set_language') or GERMAN!r}, start with Windows ticked; "
                f"the window keeps its texts in English until it is confirmed")

    steps.shot("settings-language", language_chosen, SETTINGS_WINDOW)
    choose_limit(build, ui, LIMIT_KB)
    steps.shot("settings-limit", lambda t: f"further down: "
               f"{kit.label(t, 'option_limit_speed') or 'the limit'!r} chosen, "
               f"{(kit.find(t, 'text_speed') or {}).get('text')!r} KB/s typed in, still in English",
               SETTINGS_WINDOW)
    ui.click("btn_confirm", window=SETTINGS_WINDOW)
    shown = wait_saved(launcher, lambda saved: saved.get("languageType") == GERMAN_INDEX
                       and saved.get("automaticStart") and saved.get("downloadLimit")
                       and saved.get("downloadSpeed") == LIMIT_KB, "the confirmed settings")
    print(f"  confirmed; save/EnvConfig.json: {shown}")
    run = run_value()
    if not run:
        raise kit.Failure("no Run value after start with Windows was chosen")
    print(f"  Run value: {run}")

    # The same transfer, at the new limit.
    time.sleep(2.0)  # what the sockets held already
    limited = measure_speed(ui)
    # The bar moves when the launcher reports progress, so the timing is a little coarse. On a
    # busy machine the transfer runs below the served rate before the limit too, so the slowing
    # is measured against what it really ran at.
    if limited > PER_TRANSFER * 1.35 or limited > before * 0.8:
        raise kit.Failure(f"the running transfer did not slow to the limit: {limited:,.0f} "
                          f"bytes/s after {before:,.0f}")
    steps.shot("settings-limited", lambda t: f"confirmed: the main window in German, the "
               f"running transfer slowed (the limit gives one transfer {PER_TRANSFER:,} "
               f"bytes/s; {before:,.0f} before): {speed_beside(t, limited)}")

    # Each page in German.
    open_settings(ui)
    save_pages(steps, ui, "de")

    # Put back by the player: English, no start with Windows, no limit.
    choose(build, ui, ENGLISH, False, None)
    # The picture shows the language row and the box below it; the limit's row is told.
    scroll_into_view(build, ui, "combo_set_language")

    def put_back(t):
        if (kit.find(t, "checkbox_start") or {}).get("selected"):
            raise kit.Failure("start with Windows is still ticked in the picture")
        return (f"the player puts the settings back: the language list reads "
                f"{kit.label(t, 'combo_set_language') or ENGLISH!r}, start with Windows not "
                f"ticked (and, further down, out of the picture, no limit chosen); the window "
                f"still in German until confirmed")

    steps.shot("settings-back", put_back, SETTINGS_WINDOW)
    ui.click("btn_confirm", window=SETTINGS_WINDOW)
    shown = wait_saved(launcher, lambda saved: saved.get("languageType") != GERMAN_INDEX
                       and not saved.get("automaticStart") and not saved.get("downloadLimit"),
                       "the settings put back")
    if run_value():
        raise kit.Failure("the Run value is still there after start with Windows was cleared")
    print(f"  confirmed; save/EnvConfig.json: {shown}; no Run value")
    time.sleep(2.0)
    again = measure_speed(ui)
    if again < limited * 1.25:
        raise kit.Failure(f"the transfer stayed limited: {again:,.0f} bytes/s after "
                          f"{limited:,.0f}")
    steps.shot("english-again", lambda t: f"the main window in English again, the update "
               f"running with no limit: {kit.label(t, 'text_download_info')!r}; "
               f"{again:,.0f} bytes/s by the sizes shown")
    return text_id, clicked
