#!/usr/bin/python3
"""Writes the code page 949 table of the browser build's decoder, read from glibc's iconv.

    cp949_table.py OUT_FILE

The browser's C library carries every legacy CJK table in its iconv, where
the layer needs one; so the build takes that one, as the desktop decodes
it, from this machine's iconv: for each lead byte 0x81-0xFE and second byte
0x41-0xFE, the character of the pair, or 0 where iconv takes the pair for
no character. OUT_FILE is C++ for web/text_decode.cpp to include.
"""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]


def decode_pair(cd, lead, trail):
    data = bytes([lead, trail])
    source = ctypes.c_char_p(data)
    left = ctypes.c_size_t(2)
    out = ctypes.create_string_buffer(16)
    target = ctypes.cast(out, ctypes.c_char_p)
    room = ctypes.c_size_t(16)
    libc.iconv(cd, None, None, None, None)
    result = libc.iconv(cd, ctypes.byref(source), ctypes.byref(left), ctypes.byref(target), ctypes.byref(room))
    if result == ctypes.c_size_t(-1).value or left.value != 0 or 16 - room.value != 4:
        return 0
    return int.from_bytes(out.raw[:4], "little")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cd = libc.iconv_open(b"UTF-32LE", b"CP949")
    if cd in (None, ctypes.c_void_p(-1).value):
        sys.exit("cp949_table.py: this machine's iconv has no CP949")
    rows = []
    for lead in range(0x81, 0xFF):
        cells = [decode_pair(cd, lead, trail) for trail in range(0x41, 0xFF)]
        if any(c > 0xFFFF for c in cells):
            sys.exit(f"cp949_table.py: a character past U+FFFF at lead 0x{lead:02X}")
        rows.append("    {" + ",".join(f"0x{c:04X}" for c in cells) + "},")
    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.write("// Written by tools/web/cp949_table.py from glibc's iconv: [lead - 0x81][second - 0x41].\n")
        out.write("constexpr std::uint16_t TXT_CP949[126][190] = {\n" + "\n".join(rows) + "\n};\n")


if __name__ == "__main__":
    main()
