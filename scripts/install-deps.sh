#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, and the page tests' npm packages.
# Idempotent: does nothing when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config ccache zip unzip
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth
  googletest libgtest-dev libbenchmark-dev
  nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev
  unicode-data
  clang libclang-rt-14-dev clang-format-14
  chromium
  # The Linux launcher, its X11 and Wayland tests, its packages and their checks.
  libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev libxres-dev libxrandr-dev xdotool x11-utils openbox
  weston
  dpkg-dev lintian desktop-file-utils devscripts
  # The Windows setup and its optional signature (openssl makes the test certificate).
  nsis osslsigncode openssl
  # The soak's plot (make soak).
  gnuplot-nox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Node.js may come from elsewhere on a developer's machine; Debian's is enough for the page tests.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)

# The Windows build restores Microsoft's WebView2 SDK from NuGet with the .NET SDK, which Debian
# does not package.
command -v dotnet >/dev/null ||
  echo "install-deps: no dotnet on PATH: install the .NET SDK for the Windows build" >&2

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The API tests' npm packages (the OpenAPI linter, the JSON Schema validator), from their lock file.
scripts/npm-packages.sh tests/api
