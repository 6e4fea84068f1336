"""The main window's web panel with a browser runtime: launcher.exe started again with the test
runtime built as the runtime library in a "cef" folder beside it (the project's stand-in for the
platform, never part of the update content). The panel shows the runtime's page, checked by a
pixel probe of the window's render; a click in the panel reaches the page, which answers with its
next frame. Without the folder, as in every other step of the demo, the panel is the placeholder."""

import json
import os
import shutil
import struct
import time
import zlib

import demo_kit as kit

PANEL = "webview"
# A point inside the panel, from its top left corner: the runtime's test pattern there has blue
# = x, green = y (low bytes) and red = the frame's number.
PROBE = (37, 23)


def png_pixel(path, x, y):
    """(red, green, blue) at x, y of an 8-bit RGB or RGBA PNG, not interlaced (the seam's
    renders), read with the standard library only."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace or not (0 <= x < width and 0 <= y < height):
        raise kit.Failure(f"{path}: not a render to probe at {x}, {y}")
    size = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * size
    previous = bytearray(stride)
    for row in range(y + 1):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - size] if i >= size else 0
            b = previous[i]
            c = previous[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = line
    return tuple(previous[x * size:x * size + 3])


def probe(path, node):
    """(red, green, blue) of the probe point of the panel in a saved render."""
    left, top = node["rect"][0], node["rect"][1]
    return png_pixel(path, left + PROBE[0], top + PROBE[1])


def probe_render(ui, steps, node):
    """The probe point of the panel in a render of the main window, saved beside the demo's
    pictures (not one of them)."""
    path = os.path.join(os.path.dirname(steps.folder), "demo-probe.png")
    ui.render(path)
    try:
        return probe(path, node)
    finally:
        os.remove(path)


def is_pattern(pixel):
    red, green, blue = pixel
    # The panel is drawn with alpha 254 over the window: allow a step of rounding.
    return abs(green - PROBE[1]) <= 2 and abs(blue - PROBE[0]) <= 2


def web_panel(steps, build, server, launcher):
    cef = os.path.join(launcher.run, "cef")
    shutil.rmtree(cef, ignore_errors=True)
    shutil.copytree(os.path.join(build.dir, "cef"), cef)
    settings_path = os.path.join(launcher.run, "save", "setting.json")
    with open(settings_path, encoding="utf-8") as f:
        settings = json.load(f)
    with open(settings_path, "w", encoding="utf-8") as f:
        json.dump(dict(settings, ActivityURL=server.base + "/activity/"), f)
    try:
        launcher.start()
        node = launcher.ui.wait(lambda tree: kit.find(tree, PANEL), "the web panel",
                                proc=launcher.proc)
        steps.step("web-panel", "launcher.exe with the test runtime in its \"cef\" folder: the "
                   "main window's web panel shows the runtime's page")
        path = steps.render()
        before = probe(path, node)
        if not is_pattern(before):
            raise kit.Failure(f"the web panel shows {before} at {PROBE}, not the runtime's page")
        print(f"  pixel probe at {PROBE} in the panel: {before} (its red is the frame's "
              f"number times 97)")
        launcher.ui.click_node(node)
        # The page answers with its next frame, whose colour the player sees change.
        deadline = time.monotonic() + 30
        while True:
            after = probe_render(launcher.ui, steps, node)
            if is_pattern(after) and after[0] != before[0]:
                break
            if time.monotonic() > deadline:
                raise kit.Failure(f"the click in the web panel never reached the page ({after})")
            time.sleep(0.3)
        steps.step("web-panel-clicked", f"a click in the panel reaches the page: it answers "
                   f"with its next frame, another colour (red {after[0]} where it was "
                   f"{before[0]})")
        steps.render()
        launcher.exit()
    finally:
        shutil.rmtree(cef, ignore_errors=True)
        with open(settings_path, "w", encoding="utf-8") as f:
            json.dump(settings, f)
