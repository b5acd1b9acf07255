#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""docs/screen_to_ans.py, which turns the tmux captures of the README's pictures into display
files: the PC attribute each cell gets from the capture's SGR sequences, and the bytes of the
display file made of the cells.

    python3 tests/screen_to_ans_test.py      (ctest runs it as ScreenCapture.ToDisplayFile)"""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import screen_to_ans  # noqa: E402

ESC = "\x1b"


def attributes(capture):
    """The PC attribute of each cell of the capture's first row."""
    return [attribute for _, attribute in screen_to_ans.screen_cells(capture)[0]]


class Attributes(unittest.TestCase):
    # (what the case shows, capture of two cells A and B, their PC attributes)
    CASES = [
        ("a plain colour after a bright one is dark", f"{ESC}[97mA{ESC}[36mB", [0x0F, 0x03]),
        ("the default colour after a bright one is light gray", f"{ESC}[93mA{ESC}[39mB", [0x0E, 0x07]),
        ("bold stays through a colour change", f"{ESC}[1;37mA{ESC}[31mB", [0x0F, 0x0C]),
        ("22 ends bold", f"{ESC}[1;32mA{ESC}[22mB", [0x0A, 0x02]),
        ("0 ends everything", f"{ESC}[1;5;33;44mA{ESC}[0mB", [0x9E, 0x07]),
        ("a bright colour of the 256", f"{ESC}[38;5;12mA{ESC}[38;5;4mB", [0x09, 0x01]),
        ("a bright background is its colour", f"{ESC}[101mA{ESC}[49mB", [0x47, 0x07]),
        ("a direct colour takes its own parameters only", f"{ESC}[38;2;1;5;7;1mA{ESC}[0mB", [0x0F, 0x07]),
        ("reverse swaps the colours", f"{ESC}[34;47;7mA{ESC}[27mB", [0x17, 0x71]),
        ("blink is the high bit", f"{ESC}[5;31mA{ESC}[25mB", [0x84, 0x04]),
    ]

    def test_each_cell_gets_the_attribute_a_terminal_shows(self):
        for what, capture, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(attributes(capture), expected)

    def test_the_editors_brackets_are_dark_red_around_a_light_red_letter(self):
        # A menu entry of PITHYCFG as tmux captures it: "( A )" in red, A light red, white between.
        capture = f"{ESC}[97m{ESC}[40m {ESC}[31m({ESC}[97m {ESC}[91mA{ESC}[97m {ESC}[31m){ESC}[97m ANSI"
        self.assertEqual(attributes(capture)[:6], [0x0F, 0x04, 0x0F, 0x0C, 0x0F, 0x04])


class DisplayFile(unittest.TestCase):
    def display_file(self, capture):
        return screen_to_ans.display_file(screen_to_ans.screen_cells(capture))

    def test_rows_end_in_cr_lf_after_their_last_visible_cell(self):
        self.assertEqual(self.display_file("ab   \n\ncd  \n\n\n"), b"ab\r\n\r\ncd")

    def test_a_colour_lasts_into_the_next_row_and_is_reset_before_each_line_end(self):
        self.assertEqual(self.display_file(f"{ESC}[91mab\ncd"),
                         b"\x1b[0;1;31;40mab\x1b[0m\r\n\x1b[0;1;31;40mcd")

    def test_a_full_row_wraps_without_a_line_end(self):
        self.assertEqual(self.display_file("x" * 80 + "\ny"), b"x" * 80 + b"y")

    def test_characters_become_code_page_437(self):
        self.assertEqual(self.display_file("─ é ☺ ⌂ \u20ac"), b"\xc4 \x82 \x01 \x7f ?")

    def test_a_coloured_blank_background_shows(self):
        self.assertEqual(self.display_file(f"a{ESC}[44m  {ESC}[0m  "), b"a\x1b[0;37;44m  ")


if __name__ == "__main__":
    unittest.main()
