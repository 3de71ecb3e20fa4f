#!/usr/bin/env bash
# Runs the launcher page's tests in headless Chromium. Installs the npm packages only when they
# are missing or the lock file has changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/../tests/page"

stamp=node_modules/.qlm-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -d node_modules ] || [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
  npm ci --no-audit --no-fund
  echo "$want" > "$stamp"
fi

if [ ! -x "${CHROMIUM:-/usr/bin/chromium}" ]; then
  echo "Chromium is missing: run scripts/install-deps.sh" >&2
  exit 1
fi

# One browser at a time: the machines have two cores.
node --test --test-concurrency=1 ./*.test.js
