#!/usr/bin/python3
"""Draws the launcher skin's shared images, the message and options boxes',
the install-folder window's and the pre-download window's panels, the news and poster widgets' images and the executable's icon.

Run by hand after changing a drawing; its output is committed:
    resources/art/draw_skin_images.py [THEME_FOLDER [ICON_PATH]]
(defaults: resources/themes/default and resources/icon/launcher.ico beside
this script's folder). Needs Debian's python3-pil.

Every picture is drawn from numbers at four times its size and scaled down
with premultiplied alpha, so edges are anti-aliased without dark fringes.
Colours come from global.xml's palette (named below as there). Images that
the skin stretches keep their stretched middle uniform, so a nine-grid
"corner" cuts them cleanly.
"""
import math
import os
import struct
import sys
from io import BytesIO

from PIL import Image, ImageDraw, ImageFilter

SCALE = 4

# global.xml's colours the art is drawn in.
BLUE = (0x00, 0x6D, 0xD9)
GRAY = (0x8E, 0x99, 0xA6)
DARK_GRAY = (0x72, 0x79, 0x7F)
LIGHT_GRAY = (0xD5, 0xDA, 0xE0)
LIGHT_GREEN = (0x21, 0xC7, 0xA6)
YELLOW = (0xFF, 0xB9, 0x00)
BROWN = (0xC5, 0x7C, 0x00)
RED = (0xC6, 0x35, 0x35)
DARK = (0x33, 0x33, 0x33)
DISABLED_TEXT = (0xA1, 0xAE, 0xBC)
LIST_SELECTED = (0xE4, 0xE7, 0xEB)
PALETTE2 = (0x17, 0x20, 0x2B)
PALETTE3 = (0x24, 0x31, 0x42)
WHITE = (0xFF, 0xFF, 0xFF)


def rgba(colour, alpha=255):
    return tuple(colour[:3]) + (alpha,)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


class Canvas:
    """A picture of w x h pixels drawn at SCALE times that size."""

    def __init__(self, w, h):
        self.size = (w, h)
        self.image = Image.new("RGBA", (w * SCALE, h * SCALE), (0, 0, 0, 0))

    def s(self, v):
        return v * SCALE

    def box(self, x0, y0, x1, y1):
        return [self.s(x0), self.s(y0), self.s(x1) - 1, self.s(y1) - 1]

    def mask(self):
        return Image.new("L", self.image.size, 0)

    def paint(self, mask, fill):
        """Composites `fill` (a colour or an image of the canvas size) through
        `mask` over what is drawn."""
        if isinstance(fill, Image.Image):
            layer = fill.copy()
        else:
            layer = Image.new("RGBA", self.image.size, rgba(fill, 255) if len(fill) == 3 else fill)
        alpha = layer.getchannel("A")
        alpha = Image.composite(alpha, Image.new("L", alpha.size, 0), mask)
        layer.putalpha(alpha)
        self.image = Image.alpha_composite(self.image, layer)

    def rounded(self, x0, y0, x1, y1, radius, fill):
        m = self.mask()
        ImageDraw.Draw(m).rounded_rectangle(self.box(x0, y0, x1, y1), self.s(radius), fill=255)
        self.paint(m, fill)

    def ring(self, cx, cy, r, width, fill):
        m = self.mask()
        d = ImageDraw.Draw(m)
        d.ellipse([self.s(cx - r), self.s(cy - r), self.s(cx + r) - 1, self.s(cy + r) - 1], fill=255)
        ri = r - width
        d.ellipse([self.s(cx - ri), self.s(cy - ri), self.s(cx + ri) - 1, self.s(cy + ri) - 1], fill=0)
        self.paint(m, fill)

    def disc(self, cx, cy, r, fill):
        m = self.mask()
        ImageDraw.Draw(m).ellipse(
            [self.s(cx - r), self.s(cy - r), self.s(cx + r) - 1, self.s(cy + r) - 1], fill=255)
        self.paint(m, fill)

    def ellipse(self, x0, y0, x1, y1, fill):
        m = self.mask()
        ImageDraw.Draw(m).ellipse(self.box(x0, y0, x1, y1), fill=255)
        self.paint(m, fill)

    def polygon(self, points, fill):
        m = self.mask()
        ImageDraw.Draw(m).polygon([(self.s(x), self.s(y)) for x, y in points], fill=255)
        self.paint(m, fill)

    def line(self, points, width, fill):
        """A stroke with round ends and joints."""
        m = self.mask()
        d = ImageDraw.Draw(m)
        pts = [(self.s(x), self.s(y)) for x, y in points]
        w = self.s(width)
        d.line(pts, fill=255, width=round(w), joint="curve")
        for x, y in pts:
            d.ellipse([x - w / 2, y - w / 2, x + w / 2, y + w / 2], fill=255)
        self.paint(m, fill)

    def vgradient(self, top, bottom, alpha_top=255, alpha_bottom=255):
        """An image of the canvas size running from `top` to `bottom`."""
        w, h = self.image.size
        g = Image.new("RGBA", (1, h))
        for y in range(h):
            t = y / max(h - 1, 1)
            g.putpixel((0, y), mix(top, bottom, t) + (round(alpha_top + (alpha_bottom - alpha_top) * t),))
        return g.resize((w, h))

    def dgradient(self, start, end):
        """An image of the canvas size running from `start` at the top left to
        `end` at the bottom right."""
        w, h = self.image.size
        small = Image.new("RGBA", (64, 64))
        for y in range(64):
            for x in range(64):
                small.putpixel((x, y), mix(start, end, (x + y) / 126) + (255,))
        return small.resize((w, h), Image.BILINEAR)

    def result(self):
        premultiplied = self.image.convert("RGBa")
        return premultiplied.resize(self.size, Image.LANCZOS).convert("RGBA")


def save(image, folder, name):
    os.makedirs(folder, exist_ok=True)
    image.save(os.path.join(folder, name), optimize=True)


# Glyphs, in a unit box of 0..1 scaled into (x, y, size)

def glyph_play(c, x, y, size, fill):
    # Optically centred: a triangle sits a little right of the box centre.
    c.polygon([(x + size * 0.34, y + size * 0.22), (x + size * 0.34, y + size * 0.78),
               (x + size * 0.80, y + size * 0.50)], fill)


def glyph_pause(c, x, y, size, fill):
    bar = size * 0.15
    r = bar * 0.35
    c.rounded(x + size * 0.29, y + size * 0.24, x + size * 0.29 + bar, y + size * 0.76, r, fill)
    c.rounded(x + size * 0.56, y + size * 0.24, x + size * 0.56 + bar, y + size * 0.76, r, fill)


def glyph_download(c, x, y, size, fill):
    w = size * 0.085
    c.line([(x + size * 0.5, y + size * 0.20), (x + size * 0.5, y + size * 0.60)], w, fill)
    c.line([(x + size * 0.32, y + size * 0.45), (x + size * 0.5, y + size * 0.63),
            (x + size * 0.68, y + size * 0.45)], w, fill)
    c.line([(x + size * 0.28, y + size * 0.78), (x + size * 0.72, y + size * 0.78)], w, fill)


# The main window's play and pause buttons: 40 x 40 on the dark page

ROUND_SMALL = 40


def round_button(glyph, state):
    c = Canvas(ROUND_SMALL, ROUND_SMALL)
    mid = ROUND_SMALL / 2
    if state == "normal":
        c.disc(mid, mid, mid - 1, (0, 0, 0, 0x4C))
        c.ring(mid, mid, mid - 1, 2, rgba(WHITE, 0xE6))
        glyph(c, 0, 0, ROUND_SMALL, rgba(WHITE, 0xF2))
    elif state == "hovered":
        c.disc(mid, mid, mid - 1, rgba(LIGHT_GREEN))
        c.ring(mid, mid, mid - 1, 1, rgba(WHITE, 0x40))
        glyph(c, 0, 0, ROUND_SMALL, rgba(WHITE))
    else:  # disabled: opaque, since the skin fades it further
        c.disc(mid, mid, mid - 1, rgba(DARK_GRAY))
        c.ring(mid, mid, mid - 1, 2, rgba(GRAY))
        glyph(c, 0, 0, ROUND_SMALL, rgba(LIGHT_GRAY))
    return c.result()


# The pre-download buttons: 56 x 56, in the game button's yellow

ROUND_LARGE = 56


def predownload_button(glyph, state):
    c = Canvas(ROUND_LARGE, ROUND_LARGE)
    mid = ROUND_LARGE / 2
    r = mid - 1
    if state == "normal":
        c.disc(mid, mid, r, (0, 0, 0, 0xCC))
        c.ring(mid, mid, r, 2.5, rgba(YELLOW))
        glyph(c, 0, 0, ROUND_LARGE, rgba(YELLOW))
    elif state == "hover":
        c.disc(mid, mid, r, c.vgradient(mix(YELLOW, WHITE, 0.25), YELLOW))
        glyph(c, 0, 0, ROUND_LARGE, rgba(DARK))
    elif state == "push":
        c.disc(mid, mid, r, c.vgradient(BROWN, mix(BROWN, YELLOW, 0.35)))
        glyph(c, 0, 0, ROUND_LARGE, rgba(WHITE))
    else:  # disable
        c.disc(mid, mid, r, rgba(DARK_GRAY))
        c.ring(mid, mid, r, 2.5, rgba(GRAY))
        glyph(c, 0, 0, ROUND_LARGE, rgba(LIGHT_GRAY))
    return c.result()


# The close cross, 17 x 16

def close_button(hovered):
    c = Canvas(17, 16)
    colour = rgba(RED) if hovered else rgba(GRAY)
    c.line([(4, 3.5), (13, 12.5)], 1.8, colour)
    c.line([(13, 3.5), (4, 12.5)], 1.8, colour)
    return c.result()


# Radio (24 x 24) and check (26 x 26) marks

def radio(selected):
    c = Canvas(24, 24)
    if selected:
        c.disc(12, 12, 10.5, rgba(WHITE))
        c.ring(12, 12, 10.5, 2, rgba(BLUE))
        c.disc(12, 12, 5, rgba(BLUE))
    else:
        c.disc(12, 12, 10.5, rgba(WHITE))
        c.ring(12, 12, 10.5, 1.5, rgba(DISABLED_TEXT))
    return c.result()


def check(selected):
    c = Canvas(26, 26)
    if selected:
        c.rounded(2, 2, 24, 24, 4, c.vgradient(mix(BLUE, WHITE, 0.12), BLUE))
        c.line([(7.5, 13.5), (11.5, 17.5), (18.5, 9)], 2.4, rgba(WHITE))
    else:
        c.rounded(2, 2, 24, 24, 4, rgba(DISABLED_TEXT))
        c.rounded(3.5, 3.5, 22.5, 22.5, 2.8, rgba(WHITE))
    return c.result()


# Scroll bars: 14 across, nine-grid along

def scroll_piece(kind, vertical):
    # Thumbs keep 8 pixels of each end whole (corner 0,8,0,8), the track 4.
    length = 32 if kind != "bk" else 16
    w, h = (14, length) if vertical else (length, 14)
    c = Canvas(w, h)
    if kind == "bk":
        inset, fill = 2, (0, 0, 0, 0x19)
    elif kind == "normal":
        inset, fill = 4, rgba(GRAY, 0x99)
    else:
        inset, fill = 3, rgba(DARK_GRAY, 0xE6)
    across = 14 - 2 * inset
    if vertical:
        c.rounded(inset, 1, 14 - inset, h - 1, across / 2, fill)
    else:
        c.rounded(1, inset, w - 1, 14 - inset, across / 2, fill)
    return c.result()


# The caption strip: 8 x 34, stretched across, one-pixel bottom rule

def caption():
    c = Canvas(8, 34)
    c.rounded(0, 0, 8, 33, 0, c.vgradient(PALETTE3, PALETTE2, 0xF2, 0xF2))
    c.rounded(0, 33, 8, 34, 0, rgba(WHITE, 0x26))
    return c.result()


# The window shadow: corner 30 around a 14-pixel padding

def shadow():
    size, pad = 76, 14
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    m = Image.new("L", (size, size), 0)
    ImageDraw.Draw(m).rounded_rectangle([pad - 2, pad, size - pad + 1, size - pad + 3], 6, fill=120)
    m = m.filter(ImageFilter.GaussianBlur(6))
    image.putalpha(m)
    return image


# The two boxes' panel (504 x 320) and their buttons (156 x 52)

def dialog_panel(w=504, h=320, pattern=False):
    c = Canvas(w, h)
    c.rounded(0, 0, w, h, 10, rgba(LIST_SELECTED))
    c.rounded(1, 1, w - 1, h - 1, 9, c.vgradient(WHITE, (0xF4, 0xF6, 0xF8)))
    if pattern:
        # The pre-download window's faint diagonal hatching, fading out
        # towards the bottom so the figures and buttons stand on a calm face.
        m = c.mask()
        d = ImageDraw.Draw(m)
        for x in range(-h, w, 14):
            d.line([(c.s(x), c.s(h)), (c.s(x + h), 0)], fill=255, width=c.s(1))
        ImageDraw.Draw(m).rounded_rectangle(c.box(1, 1, w - 1, h - 1), c.s(9), outline=0,
                                            width=c.s(1))
        hatch = c.vgradient(LIGHT_GRAY, WHITE, 0x70, 0x00)
        edge = c.mask()
        ImageDraw.Draw(edge).rounded_rectangle(c.box(1, 1, w - 1, h - 1), c.s(9), fill=255)
        m = Image.composite(m, Image.new("L", m.size, 0), edge)
        c.paint(m, hatch)
    # The accent along the top edge follows the rounded corners.
    m = c.mask()
    ImageDraw.Draw(m).rounded_rectangle(c.box(0, 0, w, h), c.s(10), fill=255)
    ImageDraw.Draw(m).rectangle(c.box(0, 4, w, h), fill=0)
    c.paint(m, c.dgradient(BLUE, LIGHT_GREEN))
    return c.result()


# The buttons carry white bold text of 16 and 18 px: every face a player can
# press stays dark enough for 4.5:1 against it, so hovering darkens a face
# instead of lightening it. Disabled faces are pale (their text is grey).
BUTTON_LOOKS = {
    "blue": {
        "normal": (mix(BLUE, WHITE, 0.10), mix(BLUE, (0, 0, 0), 0.08)),
        "hovered": (BLUE, mix(BLUE, (0, 0, 0), 0.16)),
        "pushed": (mix(BLUE, (0, 0, 0), 0.26), mix(BLUE, (0, 0, 0), 0.16)),
        "disabled": (mix(BLUE, WHITE, 0.55), mix(BLUE, WHITE, 0.55)),
    },
    "gray": {
        "normal": (mix(DARK_GRAY, (0, 0, 0), 0.06), mix(DARK_GRAY, (0, 0, 0), 0.18)),
        "hovered": (mix(DARK_GRAY, (0, 0, 0), 0.14), mix(DARK_GRAY, (0, 0, 0), 0.26)),
        "pushed": (mix(DARK_GRAY, (0, 0, 0), 0.32), mix(DARK_GRAY, (0, 0, 0), 0.22)),
        "disabled": (LIGHT_GRAY, LIGHT_GRAY),
    },
}


def dialog_button(look, state):
    c = Canvas(156, 52)
    top, bottom = BUTTON_LOOKS[look][state]
    c.rounded(0, 0, 156, 52, 6, c.vgradient(top, bottom))
    if state in ("normal", "hovered"):
        # A one-pixel highlight under the top edge lifts the face a little.
        m = c.mask()
        ImageDraw.Draw(m).rounded_rectangle(c.box(0, 0, 156, 52), c.s(6), fill=255)
        ImageDraw.Draw(m).rounded_rectangle(c.box(0, 1, 156, 53), c.s(6), fill=0)
        c.paint(m, rgba(WHITE, 0x59))
    return c.result()


# Poster and news widgets

def dot(filled):
    c = Canvas(20, 20)
    if filled:
        c.disc(10, 10, 5, rgba(LIGHT_GREEN))
    else:
        c.ring(10, 10, 5, 1.5, rgba(WHITE, 0xB3))
    return c.result()


def emblem(size, flat=False):
    """The game's emblem: two peaks over a mountain lake (the tarn of the
    vale), on a rounded square in the skin's blue. Drawn anew for every size,
    with the detail reduced for the smallest ones."""
    c = Canvas(size, size)
    radius = size * 0.22
    margin = 0 if flat else max(size / 32, 0.5)
    c.rounded(margin, margin, size - margin, size - margin, radius,
              c.dgradient(mix(BLUE, PALETTE2, 0.45), mix(BLUE, LIGHT_GREEN, 0.15)))
    u = size / 16.0
    # Two peaks meeting in the vale.
    c.polygon([(2.4 * u, 10.6 * u), (6.2 * u, 4.4 * u), (8.2 * u, 7.4 * u), (10.2 * u, 3.2 * u),
               (13.6 * u, 10.6 * u)], rgba(WHITE))
    if size >= 32:
        # Shadowed flank of the higher peak.
        c.polygon([(10.2 * u, 3.2 * u), (13.6 * u, 10.6 * u), (11.4 * u, 10.6 * u)],
                  rgba(LIGHT_GRAY))
    # The tarn below them, and its shore line.
    c.ellipse(1.6 * u, 10.9 * u, 14.4 * u, 13.7 * u, rgba(LIGHT_GREEN))
    if size >= 24:
        c.rounded(4.2 * u, 12.05 * u, 9.0 * u, 12.45 * u, 0.2 * u, rgba(WHITE, 0xB3))
    return c.result()


# Main window

def main_background(w=1340, h=750):
    """The main window's backdrop: a night sky over two peaks and the tarn
    between them, dark enough for white text everywhere. Drawn at twice its
    size (a full SCALE would be needlessly large for soft shapes)."""
    k = 2
    sky = Image.new("RGBA", (1, h * k))
    for y in range(h * k):
        t = y / (h * k - 1)
        sky.putpixel((0, y), mix(PALETTE2, mix(PALETTE3, BLUE, 0.25), min(t * 1.4, 1.0)) + (255,))
    image = sky.resize((w * k, h * k))
    d = ImageDraw.Draw(image)

    def poly(points, colour):
        d.polygon([(x * k, y * k) for x, y in points], fill=colour)

    # Far range, then the two peaks, then the shore.
    poly([(0, 520), (120, 430), (260, 470), (420, 380), (560, 450), (700, 400), (860, 460),
          (1010, 370), (1180, 440), (1340, 400), (1340, 750), (0, 750)],
         mix(PALETTE3, BLUE, 0.18) + (255,))
    poly([(60, 620), (420, 250), (610, 470), (820, 210), (1240, 620)],
         mix(PALETTE2, PALETTE3, 0.55) + (255,))
    poly([(820, 210), (1240, 620), (930, 620)], mix(PALETTE2, (0, 0, 0), 0.15) + (255,))
    poly([(420, 250), (470, 300), (440, 310), (400, 290)], mix(LIGHT_GRAY, PALETTE3, 0.35) + (255,))
    poly([(820, 210), (880, 270), (840, 285), (790, 262)], mix(LIGHT_GRAY, PALETTE3, 0.35) + (255,))
    d.ellipse([120 * k, 580 * k, 1220 * k, 700 * k], fill=mix(LIGHT_GREEN, PALETTE2, 0.62) + (255,))
    d.rectangle([0, 660 * k, w * k, h * k], fill=mix(PALETTE2, (0, 0, 0), 0.25) + (255,))
    image = image.filter(ImageFilter.GaussianBlur(k))
    # The asset row (the pages' texts and the game button) sits on a band
    # that darkens towards the link row, so small text stays readable over
    # the tarn.
    band = Image.new("RGBA", image.size, (0, 0, 0, 0))
    top, bottom = 540 * k, 694 * k
    for y in range(top, bottom):
        t = (y - top) / (bottom - top)
        ImageDraw.Draw(band).line([(0, y), (w * k, y)], fill=PALETTE2 + (round(40 + 150 * t),))
    ImageDraw.Draw(band).rectangle([0, bottom, w * k, h * k], fill=PALETTE2 + (190,))
    image = Image.alpha_composite(image, band)
    return image.resize((w, h), Image.LANCZOS)


def title_button(kind, hovered):
    """The title bar's settings, minimise and close buttons: a white glyph,
    brighter on a soft disc when the pointer is over it."""
    c = Canvas(24, 24)
    if hovered:
        c.disc(12, 12, 12, rgba(RED if kind == "close" else WHITE, 0xCC if kind == "close" else 0x33))
    ink = rgba(WHITE, 0xFF if hovered else 0xB3)
    if kind == "close":
        c.line([(7.5, 7.5), (16.5, 16.5)], 1.8, ink)
        c.line([(16.5, 7.5), (7.5, 16.5)], 1.8, ink)
    elif kind == "min":
        c.line([(7, 12), (17, 12)], 1.8, ink)
    else:
        # A cog: a ring with eight teeth.
        for i in range(8):
            a = i * math.pi / 4
            c.line([(12 + 5.2 * math.cos(a), 12 + 5.2 * math.sin(a)),
                    (12 + 7.2 * math.cos(a), 12 + 7.2 * math.sin(a))], 2.2, ink)
        c.ring(12, 12, 5.6, 2.0, ink)
    return c.result()


GAME_BUTTON_LOOKS = {
    "normal": (mix(YELLOW, WHITE, 0.12), mix(YELLOW, BROWN, 0.25)),
    "hover": (mix(YELLOW, WHITE, 0.32), mix(YELLOW, WHITE, 0.05)),
    "push": (mix(YELLOW, BROWN, 0.45), mix(YELLOW, BROWN, 0.25)),
    # Disabled: pale, so its grey caption ("gray84") still reads at 2.5:1
    # while plainly unlike the yellow face with its dark caption.
    "gray": (mix(LIGHT_GRAY, WHITE, 0.45), mix(LIGHT_GRAY, WHITE, 0.1)),
}


def game_button(state):
    w, h = 262, 94
    c = Canvas(w, h)
    top, bottom = GAME_BUTTON_LOOKS[state]
    c.rounded(0, 0, w, h, 10, rgba(mix(bottom, (0, 0, 0), 0.25)))
    c.rounded(2, 2, w - 2, h - 2, 8, c.vgradient(top, bottom))
    if state != "push":
        # A gloss over the upper half.
        m = c.mask()
        ImageDraw.Draw(m).rounded_rectangle(c.box(4, 4, w - 4, h / 2), c.s(6), fill=255)
        c.paint(m, rgba(WHITE, 0x2A))
    return c.result()


def logo_text_font(size):
    here = os.path.dirname(os.path.abspath(__file__))
    from PIL import ImageFont
    return ImageFont.truetype(os.path.join(os.path.dirname(here), "fonts", "LomaB.ttf"), size * SCALE)


def game_logo():
    """The game's logo: the emblem beside the name."""
    w, h = 420, 128
    c = Canvas(w, h)
    c.image.alpha_composite(emblem(112).resize((c.s(112), c.s(112)), Image.LANCZOS), (0, c.s(8)))
    d = ImageDraw.Draw(c.image)
    font = logo_text_font(54)
    d.text((c.s(126), c.s(22)), "TARNVALE", font=font, fill=rgba(WHITE))
    d.text((c.s(129), c.s(84)), "CHRONICLES OF THE VALE", font=logo_text_font(17),
           fill=rgba(LIGHT_GREEN))
    return c.result()


def channel_mark(w, h, label, colour):
    """A channel's own marks (shown only for that channel)."""
    c = Canvas(w, h)
    c.rounded(0, 0, w, h, 8, rgba(colour, 0xE6))
    d = ImageDraw.Draw(c.image)
    font = logo_text_font(int(h * 0.42))
    box = d.textbbox((0, 0), label, font=font)
    d.text(((c.s(w) - (box[2] - box[0])) / 2, (c.s(h) - (box[3] - box[1])) / 2 - box[1]), label,
           font=font, fill=rgba(WHITE))
    return c.result()


def link_icon(kind, hovered):
    """The link row's buttons: a community chat, a video channel and the
    help pages, white glyphs on a disc that lights up under the pointer."""
    c = Canvas(48, 48)
    c.disc(24, 24, 17, rgba(LIGHT_GREEN if hovered else WHITE, 0xE6 if hovered else 0x26))
    ink = rgba(WHITE)
    if kind == "discord":
        # A speech bubble with three dots.
        c.rounded(14, 15, 34, 30, 6, ink)
        c.polygon([(18, 29), (17, 35), (24, 29)], ink)
        dots = rgba(PALETTE2 if not hovered else mix(LIGHT_GREEN, PALETTE2, 0.6))
        for x in (19, 24, 29):
            c.disc(x, 22.5, 1.7, dots)
    elif kind == "youtube":
        c.rounded(13, 16, 35, 32, 5, ink)
        glyph_play(c, 19, 19, 10, rgba(PALETTE2 if not hovered else mix(LIGHT_GREEN, PALETTE2, 0.6)))
    else:
        c.ring(24, 24, 11, 2.2, ink)
        c.line([(20.2, 20.6), (21, 18.4), (24, 17.4), (27, 18.6), (27.6, 21.2), (24.2, 24),
                (24, 26.2)], 2.2, ink)
        c.disc(24, 30.2, 1.5, ink)
    return c.result()


def draw_link_icons(menu_folder):
    for kind in ("discord", "youtube", "help"):
        save(link_icon(kind, False), menu_folder, f"img_icon_{kind}_normal.png")
        save(link_icon(kind, True), menu_folder, f"img_icon_{kind}_hovered.png")


def draw_main_window(main_folder):
    save(main_background(), main_folder, "bg.png")
    save(emblem(24), main_folder, "img_icon_24x24.png")
    for kind in ("setting", "min", "close"):
        save(title_button(kind, False), main_folder, f"img_btn_{kind}_normal.png")
        save(title_button(kind, True), main_folder, f"img_btn_{kind}_hovered.png")
    for state in ("normal", "hover", "push", "gray"):
        save(game_button(state), main_folder, f"img_btn_yellow_262x94_{state}.png")
    save(game_logo(), main_folder, "img_logo.png")
    save(channel_mark(224, 70, "VENDRA", BLUE), main_folder, "img_Vendra_logo.png")
    save(channel_mark(180, 60, "18+", RED), main_folder, "img_icon_VN18Limit.png")


# Asset and pre-download pages

def predownload_hint():
    """The pre-download area's hint panel, 188 x 39: a dark glass strip with
    a yellow edge on the left (the skin stretches its uniform middle)."""
    c = Canvas(188, 39)
    c.rounded(0, 0, 188, 39, 4, (0, 0, 0, 0xB3))
    c.rounded(0, 0, 3, 39, 1.5, rgba(YELLOW))
    return c.result()


def finish_mark():
    """The finished pre-download's mark, 24 x 24: a tick on a green disc."""
    c = Canvas(24, 24)
    c.disc(12, 12, 11, rgba(LIGHT_GREEN))
    c.line([(7, 12.5), (10.5, 16), (17, 8.5)], 2.2, rgba(WHITE))
    return c.result()


def folder_button(hovered):
    """The install page's change-folder button, 36 x 36: a folder outline in
    a ring, green when hovered as the play button is."""
    c = Canvas(36, 36)
    if hovered:
        c.disc(18, 18, 17, rgba(LIGHT_GREEN))
        ink = rgba(WHITE)
    else:
        c.disc(18, 18, 17, (0, 0, 0, 0x4C))
        c.ring(18, 18, 17, 1.5, rgba(WHITE, 0xE6))
        ink = rgba(WHITE, 0xF2)
    c.line([(10, 12), (15, 12), (17, 14), (26, 14), (26, 24), (10, 24), (10, 12)], 1.8, ink)
    return c.result()


def draw_pages(main_folder):
    save(predownload_hint(), main_folder, "img_predownloadBG.png")
    save(finish_mark(), main_folder, "img_finish.png")
    save(folder_button(False), main_folder, "img_btn_folder_normal.png")
    save(folder_button(True), main_folder, "img_btn_folder_hovered.png")


# The icon file

ICON_SIZES = (16, 24, 32, 48, 64, 256)


def icon_entry(image):
    """One icon image: PNG for 256, else a 32-bit DIB with its AND mask."""
    w, h = image.size
    if w >= 256:
        out = BytesIO()
        image.save(out, "PNG", optimize=True)
        return out.getvalue()
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    pixels = image.load()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b, a = pixels[x, y]
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x in range(w):
            if pixels[x, y][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + b"".join(rows) + bytes(mask)


def write_icon(path):
    entries = [(size, icon_entry(emblem(size))) for size in ICON_SIZES]
    offset = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    blobs = b""
    for size, blob in entries:
        dim = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs += blob
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(directory + blobs)


# Settings window
# The settings window's own pictures: its 844 x 540 panel, the question mark
# beside the speed and folder labels, the speed fields' edit box in each
# state (nine-grid, corner 6) and the language list's closed face with its
# arrow (nine-grid, corner 8,8,30,8).

def question_tip(hovered):
    c = Canvas(18, 18)
    colour = BLUE if hovered else GRAY
    c.disc(9, 9, 8.5, rgba(colour))
    # The hook of the mark, then its stem and the dot under it.
    c.line([(6.2, 7), (6.6, 5.4), (8, 4.4), (10, 4.4), (11.6, 5.6), (11.8, 7.2),
            (10.6, 8.6), (9, 9.6), (9, 11)], 1.8, rgba(WHITE))
    c.disc(9, 13.6, 1.2, rgba(WHITE))
    return c.result()


def edit_box(state):
    c = Canvas(40, 36)
    edge = {"normal": DISABLED_TEXT, "hot": GRAY, "focused": BLUE, "disabled": LIGHT_GRAY}[state]
    face = (0xF4, 0xF6, 0xF8) if state == "disabled" else WHITE
    c.rounded(0, 0, 40, 36, 6, rgba(edge))
    inset = 2 if state == "focused" else 1
    c.rounded(inset, inset, 40 - inset, 36 - inset, 6 - inset, rgba(face))
    return c.result()


def combo_face(hovered):
    c = Canvas(60, 30)
    c.rounded(0, 0, 60, 30, 6, rgba(GRAY if hovered else DISABLED_TEXT))
    c.rounded(1, 1, 59, 29, 5, rgba(WHITE))
    c.polygon([(41, 12), (49, 12), (45, 17)], rgba(DARK_GRAY))
    return c.result()


def draw_settings_images(theme):
    folder = os.path.join(theme, "setting")
    save(dialog_panel(844, 540), folder, "bg.png")
    save(question_tip(False), folder, "img_tip_normal.png")
    save(question_tip(True), folder, "img_tip_hovered.png")
    for state in ("normal", "hot", "focused", "disabled"):
        save(edit_box(state), folder, f"img_edit_{state}.png")
    save(combo_face(False), folder, "img_combo_normal.png")
    save(combo_face(True), folder, "img_combo_hovered.png")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    resources = os.path.dirname(here)
    theme = sys.argv[1] if len(sys.argv) > 1 else os.path.join(resources, "themes", "default")
    icon = sys.argv[2] if len(sys.argv) > 2 else os.path.join(resources, "icon", "launcher.ico")
    public = os.path.join(theme, "public")

    for state in ("normal", "hovered", "disabled"):
        save(round_button(glyph_play, state), public, f"img_btn_Play_{state}.png")
        save(round_button(glyph_pause, state), public, f"img_btn_Pause_{state}.png")
    for state in ("normal", "hover", "push", "disable"):
        save(predownload_button(glyph_download, state), public, f"img_predownload_{state}.png")
        save(predownload_button(glyph_play, state), public, f"img_btnStart_{state}.png")
        save(predownload_button(glyph_pause, state), public, f"img_btnPause_{state}.png")
    save(close_button(False), public, "img_btn_Close_17x16_normal.png")
    save(close_button(True), public, "img_btn_Close_17x16_hovered.png")
    save(radio(False), public, "img_btn_Radio_normal.png")
    save(radio(True), public, "img_btn_Radio_pushed.png")
    save(check(False), public, "img_btn_Check_normal.png")
    save(check(True), public, "img_btn_Check_pushed.png")
    for axis, vertical in (("v", True), ("h", False)):
        save(scroll_piece("normal", vertical), public, f"img_{axis}scrollbar_thumb_normal.png")
        save(scroll_piece("hovered", vertical), public, f"img_{axis}scrollbar_thumb_hovered.png")
        save(scroll_piece("bk", vertical), public, f"img_{axis}scrollbar_bk_hovered.png")
    save(caption(), public, "img_caption.png")
    save(shadow(), public, "bk_shadow.png")
    for look in ("blue", "gray"):
        for state in ("normal", "hovered", "pushed", "disabled"):
            save(dialog_button(look, state), public, f"img_btn_{look}_156x52_{state}.png")

    panel = dialog_panel()
    save(panel, os.path.join(theme, "msgbox"), "bg.png")
    save(panel, os.path.join(theme, "optionsbox"), "bg.png")
    save(dialog_panel(584, 420), os.path.join(theme, "setup"), "bg.png")
    save(dialog_panel(580, 418, pattern=True), os.path.join(theme, "predlc"),
         "img_predownloadPatternBG.png")

    main_folder = os.path.join(theme, "main")
    save(emblem(18, flat=True), main_folder, "logo_18x18.png")
    save(dot(False), main_folder, "dot_empty.png")
    save(dot(True), main_folder, "dot_filled.png")
    # Main window
    draw_main_window(main_folder)
    draw_link_icons(os.path.join(theme, "menu"))
    # Asset and pre-download pages
    draw_pages(main_folder)

    draw_settings_images(theme)

    write_icon(icon)


if __name__ == "__main__":
    main()
