#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns a terminal capture (tmux capture-pane -p -e: UTF-8 text with SGR colour sequences) of the
80x25 screen into the 4000 bytes of a PC text screen (character, attribute), the "bin" format that
ansilove renders."""
import re
import sys

LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
TO_CP437 = {ch: code for code, ch in enumerate(bytes(range(256)).decode("cp437"))}
TO_CP437.update({ch: code for code, ch in enumerate(LOW_GLYPHS) if code})
TO_CP437["⌂"] = 0x7F
TO_CP437[" "] = 0x20

# SGR colour numbers are ANSI order (red 1, green 2, blue 4); PC attributes are blue 1, green 2, red 4.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def convert(text):
    cells = bytearray()
    fg, bg, bright, blink = 7, 0, False, False
    for line in text.split("\n")[:25]:
        row = bytearray()
        pos = 0
        while pos < len(line):
            m = SGR.match(line, pos)
            if m:
                params = [int(p) if p else 0 for p in m.group(1).split(";")]
                i = 0
                while i < len(params):
                    p = params[i]
                    if p == 0:
                        fg, bg, bright, blink = 7, 0, False, False
                    elif p == 1:
                        bright = True
                    elif p == 22:
                        bright = False
                    elif p == 5:
                        blink = True
                    elif p == 25:
                        blink = False
                    elif 30 <= p <= 37:
                        fg, bright = ANSI_TO_PC[p - 30], bright
                    elif 90 <= p <= 97:
                        fg, bright = ANSI_TO_PC[p - 90], True
                    elif p == 39:
                        fg = 7
                    elif 40 <= p <= 47:
                        bg = ANSI_TO_PC[p - 40]
                    elif p == 49:
                        bg = 0
                    elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                        n = params[i + 2]
                        colour, hi = (ANSI_TO_PC[n % 8], n >= 8) if n < 16 else (7, False)
                        if p == 38:
                            fg, bright = colour, hi
                        else:
                            bg = colour
                        i += 2
                    i += 1
                pos = m.end()
                continue
            ch = line[pos]
            pos += 1
            if ch == "\x1b":
                continue
            if len(row) < 160:
                attr = (fg | (8 if bright else 0)) | (bg << 4) | (0x80 if blink else 0)
                row += bytes([TO_CP437.get(ch, 0x3F), attr])
        while len(row) < 160:
            row += bytes([0x20, (bg << 4) | 7])
        cells += row
    while len(cells) < 4000:
        cells += bytes([0x20, 0x07])
    return bytes(cells[:4000])


if __name__ == "__main__":
    sys.stdout.buffer.write(convert(sys.stdin.read()))
