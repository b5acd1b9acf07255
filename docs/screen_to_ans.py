#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns a terminal capture (tmux capture-pane -p -e: UTF-8 text with SGR colour sequences) of an
80-column screen, and of the lines scrolled above it when the capture has them, into an ANSI
display file in code page 437, as a caller's terminal would be sent it, for PITHYVIEW to render:
each row's cells up to its last one that shows anything, the colours as SGR sequences, the rows
ended by CR LF. A row of 80 cells needs no CR LF (writing the last column wraps), and the last row
gets none, so that the page does not scroll past it.

    python3 docs/screen_to_ans.py < capture.txt > screen.ans"""
import re
import sys

COLUMNS = 80
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
TO_CP437 = {ch: code for code, ch in enumerate(bytes(range(256)).decode("cp437"))}
TO_CP437.update({ch: code for code, ch in enumerate(LOW_GLYPHS) if code})
TO_CP437["⌂"] = 0x7F
TO_CP437[" "] = 0x20
UNKNOWN = ord("?")

# SGR colour numbers are ANSI order (red 1, green 2, blue 4); PC attributes are blue 1, green 2, red 4.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
PC_TO_ANSI = [ANSI_TO_PC.index(pc) for pc in range(8)]
SGR = re.compile(r"\x1b\[([0-9;]*)m")
DEFAULT = 0x07  # light gray on black


class Rendition:
    """What the capture's SGR sequences have set so far, as a PC attribute. Bold (1) and a bright
    colour (90-97, or 8-15 of the 256) both make the foreground a PC bright colour, but each is
    undone on its own: a plain colour (30-37) after a bright one is dark again, while bold stays
    until 22 or 0."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg = 7, 0
        self.bold, self.bright_fg, self.blink, self.reverse = False, False, False, False

    def apply(self, params):
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                self.reset()
            elif p in (1, 22):
                self.bold = p == 1
            elif p in (5, 25):
                self.blink = p == 5
            elif p in (7, 27):
                self.reverse = p == 7
            elif 30 <= p <= 37:
                self.fg, self.bright_fg = ANSI_TO_PC[p - 30], False
            elif 90 <= p <= 97:
                self.fg, self.bright_fg = ANSI_TO_PC[p - 90], True
            elif p == 39:
                self.fg, self.bright_fg = 7, False
            elif 40 <= p <= 47:
                self.bg = ANSI_TO_PC[p - 40]
            elif 100 <= p <= 107:
                self.bg = ANSI_TO_PC[p - 100]
            elif p == 49:
                self.bg = 0
            elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                n = params[i + 2]
                colour, hi = (ANSI_TO_PC[n % 8], n >= 8) if n < 16 else (7, False)
                if p == 38:
                    self.fg, self.bright_fg = colour, hi
                else:
                    self.bg = colour
                i += 2
            elif p in (38, 48) and i + 1 < len(params) and params[i + 1] == 2:
                i += 4  # a direct colour (2;R;G;B), which no PC colour stands for: passed over
            i += 1

    def attribute(self):
        fg, bg = (self.bg, self.fg) if self.reverse else (self.fg, self.bg)
        bright = self.bold or self.bright_fg
        return fg | (8 if bright else 0) | (bg << 4) | (0x80 if self.blink else 0)


def screen_cells(text):
    """The captured rows, each a list of (CP437 byte, attribute), as many cells as the capture has."""
    rendition = Rendition()
    rows = []
    for line in text.split("\n"):
        row = []
        pos = 0
        while pos < len(line):
            m = SGR.match(line, pos)
            if m:
                rendition.apply([int(p) if p else 0 for p in m.group(1).split(";")])
                pos = m.end()
                continue
            ch = line[pos]
            pos += 1
            if ch != "\x1b" and len(row) < COLUMNS:
                row.append((TO_CP437.get(ch, UNKNOWN), rendition.attribute()))
        rows.append(row)
    return rows


def shows_something(cell):
    character, attribute = cell
    return character not in (0x00, 0x20, 0xFF) or attribute & 0x70 != 0


def sgr_for(attribute):
    """The SGR sequence that sets a PC attribute from scratch."""
    params = ["0"]
    if attribute & 0x08:
        params.append("1")
    if attribute & 0x80:
        params.append("5")
    params.append(str(30 + PC_TO_ANSI[attribute & 0x07]))
    params.append(str(40 + PC_TO_ANSI[(attribute >> 4) & 0x07]))
    return "\x1b[" + ";".join(params) + "m"


def display_file(rows):
    out = bytearray()
    current = DEFAULT
    while rows and not any(shows_something(cell) for cell in rows[-1]):
        rows.pop()
    for number, row in enumerate(rows):
        length = len(row)
        while length > 0 and not shows_something(row[length - 1]):
            length -= 1
        for character, attribute in row[:length]:
            if attribute != current:
                out += sgr_for(attribute).encode("ascii")
                current = attribute
            out.append(character)
        if length < COLUMNS and number < len(rows) - 1:
            if current != DEFAULT:  # so that a line feed on the last row scrolls in a black row
                out += b"\x1b[0m"
                current = DEFAULT
            out += b"\r\n"
    return bytes(out)


if __name__ == "__main__":
    sys.stdout.buffer.write(display_file(screen_cells(sys.stdin.read())))
