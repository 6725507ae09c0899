#!/usr/bin/env bash
# Serves the page on the loopback interface until interrupted.
#   tools/web/serve.sh DIR [PORT]
set -euo pipefail
dir=$1
port=${2:-8000}
echo "The game is at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$dir" "$port" 2>/dev/null
