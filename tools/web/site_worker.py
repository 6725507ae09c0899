#!/usr/bin/python3
"""Writes the site's service worker from its template, listing the site's files.

    site_worker.py TEMPLATE SITE_DIR

Every file under SITE_DIR but the worker itself goes into the list, with its
integrity hash, and the build's cache is named after all of them and the
template, so any change to the site makes a new cache. SITE_DIR/sw.js is
rewritten only when its text changes.
"""
import base64
import hashlib
import json
import sys
from pathlib import Path

WORKER = "sw.js"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    template, site = Path(sys.argv[1]).read_text(encoding="utf-8"), Path(sys.argv[2])
    files = []
    build = hashlib.sha256(template.encode("utf-8"))
    for path in sorted(p for p in site.rglob("*") if p.is_file()):
        name = path.relative_to(site).as_posix()
        if name == WORKER:
            continue
        digest = hashlib.sha384(path.read_bytes()).digest()
        files.append([name, "sha384-" + base64.b64encode(digest).decode("ascii")])
        build.update(name.encode("utf-8") + b"\0" + digest)
    listing = "[\n" + "".join(f"  {json.dumps(entry)},\n" for entry in files) + "]"
    text = template.replace("@BUILD@", build.hexdigest()[:16]).replace("@FILES@", listing)
    worker = site / WORKER
    if not worker.exists() or worker.read_text(encoding="utf-8") != text:
        worker.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
