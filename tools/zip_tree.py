#!/usr/bin/env python3
"""Zips a folder the same way at every build (BW_ZIP_TREE, tools/reproducible.cmake).

    zip_tree.py --epoch SECONDS ARCHIVE FOLDER

The archive holds FOLDER's files under FOLDER's own name, in byte order of
their paths, each dated SECONDS (in UTC, in the entry's own time and in an
extended timestamp) and given 0755 when anyone may run it, else 0644; no
owner is recorded. So neither the file system's listing order, nor the
build's time, time zone, umask or account shows. Folders are not entries of
their own: an empty one is left out.
"""
import argparse
import os
import struct
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01, the earliest time a zip entry can hold


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--epoch", type=int, required=True)
    parser.add_argument("archive")
    parser.add_argument("folder")
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        sys.exit(f"zip_tree.py: {args.folder} is not a folder")

    folder = os.path.abspath(args.folder)
    parent = os.path.dirname(folder)
    paths = []
    for root, _, files in os.walk(folder):
        paths += [os.path.relpath(os.path.join(root, name), parent) for name in files]
    paths.sort(key=lambda p: p.encode())

    stamp = max(args.epoch, DOS_EPOCH)
    # The extended timestamp (0x5455): modification time only, in UTC.
    extra = struct.pack("<HHBI", 0x5455, 5, 1, stamp)
    with zipfile.ZipFile(args.archive + ".part", "w") as archive:
        for path in paths:
            full = os.path.join(parent, path)
            executable = os.stat(full).st_mode & 0o111
            entry = zipfile.ZipInfo(path.replace(os.sep, "/"), time.gmtime(stamp)[:6])
            entry.create_system = 3  # Unix, so that the modes below are read
            entry.external_attr = (0o100755 if executable else 0o100644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.extra = extra
            with open(full, "rb") as data:
                archive.writestr(entry, data.read(), compresslevel=9)
    os.replace(args.archive + ".part", args.archive)


if __name__ == "__main__":
    main()
