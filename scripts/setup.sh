#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the game needs, and makes
# Debian's source packages reachable for the web build (scripts/web-deps.sh builds its libraries
# from them). Safe to run any number of times: it only installs what is missing and says nothing
# when all is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev nlohmann-json3-dev libsqlite3-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  libpq-dev postgresql nginx chromium
  fonts-dejavu-core fonts-nanum openssl time
  emscripten dpkg-dev xz-utils tcl fonttools
)

# The suite's sources beside its binaries: the web build compiles Debian's own library sources.
SOURCES_FILE=/etc/apt/sources.list.d/tessara-src.sources
need_sources=0
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_sources=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ $need_sources -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -eq 0 ] || echo "Missing packages. Run: sudo apt-get install -y ${missing[*]}" >&2
  [ $need_sources -eq 0 ] || echo "No deb-src entry for the suite. Run this script as root to add $SOURCES_FILE" >&2
  exit 1
fi

if [ $need_sources -eq 1 ]; then
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  cat > "$SOURCES_FILE" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
[ ${#missing[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${missing[@]}"
