#!/usr/bin/python3
"""Draws the images the UI tests, the gallery and the render benchmark use.

Every picture is drawn here from numbers, so a test can probe a pixel and
know what it must be. Run by the build (target tvl_fixture_images):
    make_fixture_images.py OUTPUT_FOLDER
Needs Debian's python3-pil.
"""
import os
import sys

from PIL import Image, ImageDraw

# The nine-grid button: 8-pixel corners around a 44 x 14 centre; each of the
# nine blocks has its own opaque colour so a stretched, tiled or misplaced
# block shows in a probe.
NINE_GRID_CORNER = 8
NINE_GRID_SIZE = (60, 30)
NINE_GRID_COLOURS = {
    "top_left": (200, 0, 0), "top": (0, 200, 0), "top_right": (0, 0, 200),
    "left": (200, 200, 0), "centre": (0, 200, 200), "right": (200, 0, 200),
    "bottom_left": (100, 50, 0), "bottom": (50, 100, 0), "bottom_right": (0, 50, 100),
}

# The two-frame GIF: frame colours and delays in milliseconds (the file keeps
# hundredths of a second: 10 and 25).
GIF_FRAMES = [((255, 0, 0), 100), ((0, 255, 0), 250)]


def alpha_png(path):
    """32 x 32: left half opaque red, right half blue at alpha 128, and a
    fully transparent 8 x 8 square in the top-left corner."""
    image = Image.new("RGBA", (32, 32), (255, 0, 0, 255))
    draw = ImageDraw.Draw(image)
    draw.rectangle([16, 0, 31, 31], fill=(0, 0, 255, 128))
    draw.rectangle([0, 0, 7, 7], fill=(0, 0, 0, 0))
    image.save(path)


def opaque_png(path):
    """32 x 32 with an alpha channel whose every pixel is opaque."""
    image = Image.new("RGBA", (32, 32), (10, 120, 240, 255))
    ImageDraw.Draw(image).rectangle([8, 8, 23, 23], fill=(250, 250, 250, 255))
    image.save(path)


def opaque_rgb_png(path):
    """The same picture without an alpha channel."""
    Image.open(os.path.join(os.path.dirname(path), "opaque.png")).convert("RGB").save(path)


def one_translucent_png(path):
    """Opaque but for one pixel at (31, 31) with alpha 254."""
    image = Image.new("RGBA", (32, 32), (10, 120, 240, 255))
    image.putpixel((31, 31), (10, 120, 240, 254))
    image.save(path)


def nine_grid_png(path):
    width, height = NINE_GRID_SIZE
    c = NINE_GRID_CORNER
    columns = [(0, c - 1), (c, width - c - 1), (width - c, width - 1)]
    rows = [(0, c - 1), (c, height - c - 1), (height - c, height - 1)]
    names = [["top_left", "top", "top_right"],
             ["left", "centre", "right"],
             ["bottom_left", "bottom", "bottom_right"]]
    image = Image.new("RGBA", NINE_GRID_SIZE)
    draw = ImageDraw.Draw(image)
    for r, (y0, y1) in enumerate(rows):
        for k, (x0, x1) in enumerate(columns):
            draw.rectangle([x0, y0, x1, y1], fill=NINE_GRID_COLOURS[names[r][k]] + (255,))
    # A one-pixel mark at the centre block's top-left shows whether the centre
    # is tiled (the mark repeats) or stretched (it grows).
    image.putpixel((c, c), (255, 255, 255, 255))
    image.save(path)


def pattern_png(path):
    """16 x 16 tileable checker: 8 x 8 squares, dark and light, opaque."""
    image = Image.new("RGBA", (16, 16), (40, 40, 40, 255))
    draw = ImageDraw.Draw(image)
    draw.rectangle([8, 0, 15, 7], fill=(220, 220, 220, 255))
    draw.rectangle([0, 8, 7, 15], fill=(220, 220, 220, 255))
    image.save(path)


def two_frame_gif(path):
    frames = [Image.new("RGB", (16, 16), colour) for colour, _ in GIF_FRAMES]
    frames[0].save(path, save_all=True, append_images=frames[1:],
                   duration=[delay for _, delay in GIF_FRAMES], loop=0, disposal=1,
                   optimize=False)


def background_png(path):
    """1340 x 750 opaque vertical gradient: the main window's background size."""
    width, height = 1340, 750
    image = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(image)
    for y in range(height):
        level = 30 + y * 150 // height
        draw.line([(0, y), (width - 1, y)], fill=(level // 2, level // 2 + 20, level))
    image.save(path)


def shadow_png(path):
    """64 x 64 window shadow for a 30-pixel nine-grid corner: black whose
    alpha rises from 0 at the edge to 96 at 30 pixels in, with a square
    falloff, and stays 96 inside. The 4 pixels between the corners are the
    edges the nine-grid stretches along the window's sides; without them
    only the corners would cast a shadow."""
    size, reach, peak = 64, 30, 96
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    for y in range(size):
        for x in range(size):
            inside = min(x, y, size - 1 - x, size - 1 - y)
            level = min(inside, reach) / reach
            image.putpixel((x, y), (0, 0, 0, int(peak * level * level)))
    image.save(path)


# Order matters: opaque_rgb.png is made from opaque.png.
FIXTURES = [
    ("alpha.png", alpha_png),
    ("opaque.png", opaque_png),
    ("opaque_rgb.png", opaque_rgb_png),
    ("one_translucent.png", one_translucent_png),
    ("nine_grid.png", nine_grid_png),
    ("pattern.png", pattern_png),
    ("two_frames.gif", two_frame_gif),
    ("background.png", background_png),
    ("shadow.png", shadow_png),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_fixture_images.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, draw in FIXTURES:
        draw(os.path.join(folder, name))


if __name__ == "__main__":
    main()
