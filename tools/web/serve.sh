#!/usr/bin/env bash
# Serves the site on the loopback interface until interrupted, as a static
# host should (serve.py: gzip, revalidation, the module's type).
#   tools/web/serve.sh SITE_DIR [PORT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec /usr/bin/python3 "$here/serve.py" --quiet "$1" "${2:-8000}"
