#!/usr/bin/env python3
"""Cuts the Hangul faces down for the web page, whose every byte is downloaded.

web-font-subset.py --out DIR [--texts FOLDER]... FONT...

Each FONT is written to DIR under its own name, keeping: Latin-1, the general punctuation, the
CJK punctuation, the Hangul jamo, the 2,350 syllables of KS X 1001 (the everyday modern set) and
every letter that the game's own texts use (any UTF-8 file below the --texts folders). A
syllable outside that set, which only a player's own text can bring, is drawn as a box.
"""
import argparse
import os
import shutil
import subprocess
import sys

RANGES = "U+0020-00FF,U+2000-206F,U+20A9,U+20AC,U+3000-303F,U+1100-11FF,U+3130-318F,U+FF00-FFEF"


def ks_x_1001_syllables():
    """The Hangul syllables of KS X 1001: EUC-KR rows 0xB0-0xC8, cells 0xA1-0xFE."""
    out = []
    for row in range(0xB0, 0xC9):
        for cell in range(0xA1, 0xFF):
            try:
                out.append(bytes([row, cell]).decode("euc_kr"))
            except UnicodeDecodeError:
                pass
    return out


def text_letters(folders):
    """Every letter outside ASCII in the UTF-8 text files below the folders."""
    letters = set()
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in files:
                try:
                    with open(os.path.join(root, name), encoding="utf-8") as f:
                        letters.update(ch for ch in f.read() if ord(ch) > 0x7F and ch.isprintable())
                except (UnicodeDecodeError, OSError):
                    continue
    return letters


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--texts", action="append", default=[])
    parser.add_argument("fonts", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    text = "".join(sorted(set(ks_x_1001_syllables()) | text_letters(args.texts)))
    text_file = os.path.join(args.out, "letters.txt")
    with open(text_file, "w", encoding="utf-8") as f:
        f.write(text)
    tool = shutil.which("pyftsubset")
    if not tool:
        print("web-font-subset: pyftsubset is missing (Debian's fonttools; run scripts/setup.sh)", file=sys.stderr)
        return 1
    for font in args.fonts:
        target = os.path.join(args.out, os.path.basename(font))
        run = subprocess.run([tool, font, "--text-file=" + text_file, "--unicodes=" + RANGES,
                              "--output-file=" + target + ".tmp", "--layout-features=*",
                              "--name-IDs=*", "--notdef-outline"], capture_output=True, text=True)
        if run.returncode != 0 or not os.path.isfile(target + ".tmp"):
            print("web-font-subset: could not cut %s:\n%s" % (font, run.stderr), file=sys.stderr)
            return 1
        os.replace(target + ".tmp", target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
