#!/usr/bin/python3
"""The page's fonts, cut down to the characters the program can draw.

    page_fonts.py OUT_DIR TEXT_FONT KOREAN_FONT EXTRA_TEXT SOURCE...

The characters are those of every string literal in the program's SOURCEs,
decoded from code page 949 as the layer decodes narrow text, with whatever
their integer conversions can print, and those of EXTRA_TEXT (what the layer's
dialog writes itself). Both faces keep them all: a few Latin glyphs more than
one face strictly needs cost less than a list that could fall behind the
program. The Korean face's licence reserves its names for the original, so
its subset is renamed (KOREAN_FAMILY); the layer's face matching tells faces
apart by language and weight, not by these names. Writes OUT_DIR/fonts/ with
the two faces and their licences.
"""
import re
import shutil
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

KOREAN_FAMILY = "Brindlewick Gothic"
KOREAN_FILE = "BrindlewickGothic.ttf"
TEXT_LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright"
KOREAN_LICENCE = "/usr/share/doc/fonts-nanum/copyright"

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
COMMENT_OR_QUOTED = re.compile(r'//[^\n]*|/\*.*?\*/|\'(?:[^\'\\\n]|\\.)*\'|"(?:[^"\\\n]|\\.)*"', re.S)
ESCAPE = re.compile(rb'\\(x[0-9A-Fa-f]+|[0-7]{1,3}|.)', re.S)
SIMPLE_ESCAPES = {b"n": 10, b"t": 9, b"r": 13, b"a": 7, b"b": 8, b"f": 12, b"v": 11}
CONVERSION = re.compile(r"%[-+ #0]*[0-9*]*(?:\.[0-9*]+)?(hh|h|ll|l|z|j|t)?([a-zA-Z%])")
# What each conversion can add to its literal's own characters; %s prints
# another of the program's strings, whose characters are counted where it is.
PRINTS = {"d": "-0123456789", "i": "-0123456789", "u": "0123456789", "s": "", "%": "%"}


def unescape(body: str) -> bytes:
    def one(match):
        code = match.group(1)
        if code[:1] == b"x":
            return bytes([int(code[1:], 16) & 0xFF])  # as C: every hex digit that follows
        if re.fullmatch(rb"[0-7]+", code):
            return bytes([int(code, 8) & 0xFF])
        return bytes([SIMPLE_ESCAPES.get(code, code[0])])
    return ESCAPE.sub(one, body.encode("latin-1"))


def literals(text: str):
    """The source's string literals, adjacent ones joined as the compiler joins them."""
    joined, previous_end = None, None
    for match in COMMENT_OR_QUOTED.finditer(text):
        token = match.group(0)
        if token[0] != '"':
            continue
        data = unescape(LITERAL.fullmatch(token).group(1))
        if joined is not None and text[previous_end:match.start()].strip() == "":
            joined += data
        else:
            if joined is not None:
                yield joined
            joined = data
        previous_end = match.end()
    if joined is not None:
        yield joined


def drawable(sources, extra: str) -> set:
    chars = set(extra)
    for source in sources:
        text = Path(source).read_text(encoding="ascii")  # narrow text is escaped in the sources
        for data in literals(text):
            string = data.decode("cp949")
            for match in CONVERSION.finditer(string):
                if match.group(2) not in PRINTS:
                    sys.exit(f"{source}: cannot tell which characters {match.group(0)!r} prints")
                chars.update(PRINTS[match.group(2)])
            chars.update(CONVERSION.sub("", string))
    return {c for c in chars if c >= " "}


def cut(source: str, chars: set, keep_layout: bool):
    options = subset.Options()
    options.name_IDs = ["*"]        # copyright, licence and trademark notices included
    options.name_languages = ["*"]
    options.notdef_outline = True
    # FreeType draws the game's text from the outlines and their hinting; only
    # the dialog, which the browser lays out, uses the layout tables.
    options.layout_features = ["*"] if keep_layout else []
    options.drop_tables += ["TSI0", "TSI1", "TSI2", "TSI3", "TSI5"]  # the hinting tool's sources
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)
    return font


def rename(font: TTFont, family: str):
    """Every name of the face, in every language, as the family's own."""
    style = font["name"].getDebugName(2) or "Regular"
    postscript = family.replace(" ", "") + ("" if style == "Regular" else "-" + style.replace(" ", ""))
    names = {1: family, 3: f"{postscript}: {font['head'].fontRevision:.2f}", 4: f"{family} {style}".replace(" Regular", ""),
             6: postscript, 16: family, 17: style, 18: family, 21: family, 22: style}
    table = font["name"]
    for record in list(table.names):
        if record.nameID in names:
            table.setName(names[record.nameID], record.nameID, record.platformID, record.platEncID, record.langID)


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    out, text_font, korean_font, extra = Path(sys.argv[1]) / "fonts", sys.argv[2], sys.argv[3], sys.argv[4]
    chars = drawable(sys.argv[5:], extra)
    out.mkdir(parents=True, exist_ok=True)

    text = cut(text_font, chars, keep_layout=False)
    subset.save_font(text, out / Path(text_font).name, subset.Options())
    shutil.copyfile(TEXT_LICENCE, out / "LICENSE-DejaVu.txt")

    korean = cut(korean_font, chars, keep_layout=True)
    rename(korean, KOREAN_FAMILY)
    subset.save_font(korean, out / KOREAN_FILE, subset.Options())
    with open(out / "LICENSE-BrindlewickGothic.txt", "w", encoding="utf-8") as licence:
        licence.write(f"{KOREAN_FILE} is a Modified Version of {Path(korean_font).name}: cut down to the\n"
                      f"characters Brindlewick draws and renamed {KOREAN_FAMILY}, as the licence\n"
                      "below asks of modified copies. It stays under that licence.\n\n")
        licence.write(Path(KOREAN_LICENCE).read_text(encoding="utf-8"))


if __name__ == "__main__":
    main()
