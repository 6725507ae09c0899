#!/usr/bin/python3
"""Packs the site into a zip that is the same, byte for byte, for the same files.

    site_zip.py SITE_DIR OUT_ZIP FOLDER RELEASE_DATE

The files go under FOLDER/ in name order, each stamped with SOURCE_DATE_EPOCH
(seconds since 1970) when it is set, else midnight UTC of RELEASE_DATE
(YYYY-MM-DD), with fixed
permissions and no extra fields, so that nothing of the machine or the hour
of the build gets in.
"""
import calendar
import os
import sys
import time
import zipfile
from pathlib import Path


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    site, out, folder = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    epoch = int(epoch) if epoch else calendar.timegm(time.strptime(sys.argv[4], "%Y-%m-%d"))
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # a zip's clock starts in 1980
    files = sorted(p for p in site.rglob("*") if p.is_file())
    out.parent.mkdir(parents=True, exist_ok=True)
    partial = out.with_name(out.name + ".part")
    with zipfile.ZipFile(partial, "w") as archive:
        for path in files:
            entry = zipfile.ZipInfo(f"{folder}/{path.relative_to(site).as_posix()}", stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, so that the permissions below are read
            entry.external_attr = 0o100644 << 16
            archive.writestr(entry, path.read_bytes(), compresslevel=9)
    partial.replace(out)


if __name__ == "__main__":
    main()
