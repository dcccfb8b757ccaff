#!/usr/bin/env bash
# Installs what building, running and testing need, by package name, when it
# is missing. Safe to run again: it does nothing when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libssl-dev libzip-dev libfontconfig-dev libbrotli-dev zlib1g-dev
  libgtest-dev libicu-dev
  clangd openssl curl unzip
  nodejs npm
  xvfb xauth webkit2gtk-driver openbox xdotool dbus-x11 chromium
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
)

missing=()
for package in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# Node.js may come from elsewhere than Debian's package; keep what works.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  filtered=()
  for package in "${missing[@]}"; do
    [[ "$package" == nodejs || "$package" == npm ]] || filtered+=("$package")
  done
  missing=("${filtered[@]}")
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Front-end and end-to-end packages, pinned by their lock files.
for folder in web tests/e2e; do
  if [ -f "$folder/package.json" ]; then
    stamp="$folder/node_modules/.setup-stamp"
    if [ ! -f "$stamp" ] || [ "$folder/package-lock.json" -nt "$stamp" ]; then
      echo "setup: npm ci in $folder"
      (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
      touch "$stamp"
    fi
  fi
done
