#!/usr/bin/env bash
# The game server API document (docs/openapi.yaml): Redocly's OpenAPI linter, then every answer of
# the development game server (the native build's) validated against it (tests/api).
set -euo pipefail
cd "$(dirname "$0")/.."

# Redocly CLI needs Node.js 20.19 or later; Debian 12's own is 18.
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "test-api: Node.js $(node --version) is too old for the OpenAPI linter: 20.19 or later is needed" >&2
  exit 1
fi
scripts/npm-packages.sh tests/api

cmake --preset native >/dev/null
cmake --build --preset native --target quellmar-game-server

cd tests/api
# Neither usage data nor notices: the linter only reads the document.
export REDOCLY_TELEMETRY=off REDOCLY_SUPPRESS_NOTIFICATIONS=true
npx --no-install redocly lint --config redocly.yaml ../../docs/openapi.yaml
QLM_GAME_SERVER=$PWD/../../build/native/tools/game_server/quellmar-game-server \
  node --test --test-concurrency=1 ./*.test.js
