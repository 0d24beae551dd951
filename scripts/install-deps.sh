#!/usr/bin/env bash
# Installs every Debian package Tomarel needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-translations-l10n libqt6sql6-sqlite libsqlite3-dev
  libqt6sql6-psql libpq-dev postgresql
  libgl-dev
  libxml2-dev libjpeg62-turbo-dev libzip-dev zlib1g-dev libcurl4-openssl-dev
  qtkeychain-qt6-dev
  libzint-dev mdbtools mdbtools-dev libglib2.0-dev
  libreoffice-dev libreoffice-calc-nogui
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  python3 python3-pyftpdlib zbar-tools poppler-utils xvfb xauth sqlite3
  fonts-dejavu-core locales
  desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The test server speaks Russian where it can (scripts/pg-test-server.sh).
if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
  $SUDO localedef -i ru_RU -c -f UTF-8 ru_RU.UTF-8
fi
