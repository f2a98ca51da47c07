#!/usr/bin/env python3
"""Draws the viewer's tool-bar image strips (16 x 15 per button) as PNG files
beside this script: annotbar128.png (main), annotbar167.png (palette),
annotbar175.png (text), annotbar173.png (line style), annotbar177.png
(colours), annotbar179.png (selection box)."""
import os
import struct
import zlib

W, H = 16, 15
HERE = os.path.dirname(os.path.abspath(__file__))
BLACK, GREY, WHITE = (0, 0, 0), (128, 128, 128), (255, 255, 255)
BLUE, RED, YELLOW, GREEN = (0, 0, 200), (220, 0, 0), (255, 230, 0), (0, 160, 0)


class Img:
    def __init__(self):
        self.p = [[None] * W for _ in range(H)]

    def px(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.p[y][x] = c

    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.px(x, y, c)
                elif fill:
                    self.px(x, y, fill)

    def line(self, x0, y0, x1, y1, c, w=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = round(x0 + (x1 - x0) * i / n)
            y = round(y0 + (y1 - y0) * i / n)
            for d in range(w):
                self.px(x, y + d, c)

    def ellipse(self, cx, cy, rx, ry, c, fill=None):
        for y in range(H):
            for x in range(W):
                v = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if abs(v - 1) < 0.28:
                    self.px(x, y, c)
                elif fill and v < 1:
                    self.px(x, y, fill)

    def arrow(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y1, c)
        self.line(x1, y1, x1 - 4, y1, c)
        self.line(x1, y1, x1, y1 + 4 if y1 < y0 else y1 - 4, c)

    def text(self, rows, c, ox=4, oy=3):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == '#':
                    self.px(ox + dx, oy + dy, c)


def page(img):
    img.rect(3, 1, 12, 13, BLACK, WHITE)


def letter(rows):
    def draw(img):
        img.text(rows, BLACK)
    return draw


def png(path, images):
    width = W * len(images)
    raw = b''
    for y in range(H):
        raw += b'\0'
        for img in images:
            for x in range(W):
                c = img.p[y][x]
                raw += bytes(c + (255,)) if c else b'\0\0\0\0'
    chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, H, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


def make(*draws):
    out = []
    for d in draws:
        img = Img()
        d(img)
        out.append(img)
    return out


def d_open(i): i.rect(1, 5, 13, 12, BLACK, YELLOW); i.rect(1, 3, 6, 5, BLACK, YELLOW)
def d_save(i): i.rect(2, 1, 13, 13, BLACK, BLUE); i.rect(4, 2, 11, 6, BLACK, WHITE); i.rect(5, 9, 10, 13, BLACK, GREY)
def d_print(i): i.rect(4, 1, 11, 5, BLACK, WHITE); i.rect(1, 5, 14, 10, BLACK, GREY); i.rect(4, 9, 11, 13, BLACK, WHITE)
def d_prev(i): [i.line(5 + k, 7 - k, 5 + k, 7 + k, BLACK) for k in range(5)]  # points left
def d_next(i): [i.line(10 - k, 7 - k, 10 - k, 7 + k, BLACK) for k in range(5)]  # points right
def d_goto(i): page(i); i.text(["###", "  #", " ##", "  #", "###"], BLACK, 6, 5)
def d_zin(i): i.ellipse(6, 6, 4.5, 4.5, BLACK, WHITE); i.line(10, 10, 14, 14, BLACK, 2); i.line(4, 6, 8, 6, BLACK); i.line(6, 4, 6, 8, BLACK)
def d_zout(i): i.ellipse(6, 6, 4.5, 4.5, BLACK, WHITE); i.line(10, 10, 14, 14, BLACK, 2); i.line(4, 6, 8, 6, BLACK)
def d_fitpage(i): page(i); i.line(5, 4, 10, 4, BLUE); i.line(5, 10, 10, 10, BLUE)
def d_fitwidth(i): page(i); i.line(4, 7, 11, 7, BLUE); i.px(5, 6, BLUE); i.px(10, 6, BLUE); i.px(5, 8, BLUE); i.px(10, 8, BLUE)
def d_rotr(i): i.ellipse(7, 7, 5, 5, BLACK); i.line(12, 2, 12, 7, RED); i.line(9, 7, 12, 7, RED)
def d_rotl(i): i.ellipse(8, 7, 5, 5, BLACK); i.line(3, 2, 3, 7, RED); i.line(3, 7, 6, 7, RED)
def d_palette(i): i.ellipse(7, 7, 6, 5.5, BLACK, (230, 200, 150)); i.px(5, 5, RED); i.px(9, 5, BLUE); i.px(5, 9, GREEN); i.px(9, 9, YELLOW)
def d_hand(i): [i.line(x, 3, x, 9, BLACK) for x in (5, 7, 9, 11)]; i.rect(4, 8, 12, 13, BLACK, (240, 200, 170))
def d_selbox(i):
    for x in range(1, 15, 2):
        i.px(x, 2, BLACK); i.px(x, 12, BLACK)
    for y in range(2, 13, 2):
        i.px(1, y, BLACK); i.px(14, y, BLACK)
def d_pagebar(i): [i.rect(1 + 5 * k, 4, 4 + 5 * k, 10, BLACK, WHITE) for k in range(3)]
def d_thumbs(i): [i.rect(1 + 7 * (k % 2), 1 + 7 * (k // 2), 6 + 7 * (k % 2), 6 + 7 * (k // 2), BLACK, WHITE) for k in range(4)]
def d_select(i): [i.line(4, 2 + k, 4 + k, 2 + k, BLACK) for k in range(9)]; i.line(8, 10, 11, 14, BLACK)
def d_note(i): i.rect(2, 2, 13, 12, BLACK, YELLOW); i.line(4, 5, 11, 5, BLACK); i.line(4, 8, 9, 8, BLACK)
def d_unavail(i): i.rect(2, 2, 13, 12, GREY)
def d_arrow(i): i.arrow(2, 12, 12, 2, RED)
def d_stamp(i): i.rect(5, 1, 10, 7, BLACK, GREY); i.rect(2, 8, 13, 12, BLACK, (160, 80, 40))
def d_hilite(i): i.rect(1, 4, 14, 10, (200, 200, 0), YELLOW); i.line(3, 7, 12, 7, BLACK)
def d_field(i): i.rect(1, 3, 14, 11, BLUE, (200, 255, 255)); i.text(["##", "# ", "##", "# ", "# "], BLUE, 4, 5); i.line(8, 9, 12, 9, BLUE)
def d_rect(i): i.rect(2, 3, 13, 11, BLUE)
def d_circle(i): i.ellipse(7.5, 7, 6, 5, BLUE)
def d_whiteout(i): i.rect(2, 3, 13, 11, BLACK, WHITE); i.line(4, 7, 11, 7, GREY)
def d_bold(i): i.text(["### ", "#  #", "### ", "#  #", "### "], BLACK, 5, 4); i.text(["### ", "#  #", "### ", "#  #", "### "], BLACK, 6, 4)
def d_italic(i): i.text(["   ###", "   #  ", "  #   ", "  #   ", " #    ", "###   "], BLACK, 4, 3)
def d_under(i): i.text(["#  #", "#  #", "#  #", "#  #", " ## "], BLACK, 5, 2); i.line(3, 10, 12, 10, BLACK)
def d_strike(i): i.text([" ###", "#   ", " ## ", "   #", "### "], BLACK, 5, 4); i.line(3, 6, 12, 6, RED)
def justify(kind):
    def d(i):
        for k, n in enumerate((10, 6, 10, 6)):
            x0 = 3 if kind == 0 else (3 + (10 - n) // 2 if kind == 1 else 13 - n)
            i.line(x0, 3 + 3 * k, x0 + n, 3 + 3 * k, BLACK)
    return d
def arrowstyle(k):
    # What the engine draws for styles 1 to 5, the drag running left to
    # right: a plain line, an open head at the end, open heads at both ends,
    # a filled head at the end, filled heads at both ends.
    def head(i, tip, back, filled):
        for d in range(4):
            x = tip + back * d
            if filled:
                i.line(x, 7 - d, x, 7 + d, BLACK)
            else:
                i.px(x, 7 - d, BLACK)
                i.px(x, 7 + d, BLACK)

    def d(i):
        i.line(2, 7, 13, 7, BLACK)
        if k >= 2:
            head(i, 13, -1, k >= 4)
        if k in (3, 5):
            head(i, 2, 1, k >= 4)
    return d
def swatch(c):
    def d(i): i.rect(2, 2, 13, 12, BLACK, c)
    return d
def d_boxin(i): d_selbox(i); i.line(5, 7, 10, 7, BLACK); i.line(7, 5, 7, 9, BLACK)
def d_boxout(i): d_selbox(i); i.line(5, 7, 10, 7, BLACK)
def d_boxall(i): d_selbox(i); i.rect(4, 4, 11, 10, BLUE, (180, 200, 255))
def d_boxwhite(i): d_selbox(i); i.rect(4, 4, 11, 10, BLACK, WHITE)
def d_boxblack(i): d_selbox(i); i.rect(4, 4, 11, 10, BLACK, BLACK)

COLOURS = [(0, 0, 0), (127, 127, 127), (0, 0, 255), (255, 0, 0), (255, 0, 255), (0, 255, 0), (0, 255, 255),
           (255, 255, 0), (192, 192, 192)]

if __name__ == '__main__':
    png(os.path.join(HERE, 'annotbar128.png'), make(d_open, d_save, d_print, d_prev, d_next, d_goto, d_zin, d_zout,
                                                     d_fitwidth, d_fitpage, d_rotr, d_rotl, d_palette, d_hand,
                                                     d_selbox, d_pagebar, d_thumbs))
    png(os.path.join(HERE, 'annotbar167.png'), make(d_select, d_note, d_unavail, d_arrow, d_stamp, d_hilite, d_hand,
                                                     d_selbox, d_field, d_rect, d_circle, d_whiteout))
    png(os.path.join(HERE, 'annotbar175.png'), make(d_bold, d_italic, d_under, d_strike, justify(0), justify(1),
                                                     justify(2)))
    png(os.path.join(HERE, 'annotbar173.png'), make(*[arrowstyle(k) for k in range(1, 6)]))
    png(os.path.join(HERE, 'annotbar177.png'), make(*[swatch(c) for c in COLOURS]))
    png(os.path.join(HERE, 'annotbar179.png'), make(d_boxin, d_boxout, d_boxall, d_boxwhite, d_boxblack))
