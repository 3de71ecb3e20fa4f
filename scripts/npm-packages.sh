#!/usr/bin/env bash
# npm-packages.sh DIR: installs DIR's npm packages from its lock file, only when they are missing
# or the lock file has changed since the last install.
set -euo pipefail
cd "$1"
stamp=node_modules/.qlm-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -d node_modules ] || [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
  npm ci --no-audit --no-fund
  echo "$want" >"$stamp"
fi
