#!/usr/bin/env bash
# Installs what building, running and testing karvo need, from Debian's packages (run as root),
# and the further packages named as arguments (the benchmarks name the tools they compare with).
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev
  fonts-noto-cjk
  desktop-file-utils appstream
  clang-14 libclang-rt-14-dev
  python3 dpkg-dev file
  lintian
  acl
  dbus-daemon
  gettext locales
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The locales the tests speak in, so that karvo-cli's messages and the C library's reasons come out
# in Japanese and in English: listed in /etc/locale.gen (which locale-gen rebuilds every locale
# from) and generated when one is missing.
locales=(ja_JP.UTF-8 en_US.UTF-8)
missing_locale=0
for l in "${locales[@]}"; do
  sed -i "s/^# *\(${l//./\\.} UTF-8\)$/\1/" /etc/locale.gen
  grep -qx "${l//./\\.} UTF-8" /etc/locale.gen || echo "$l UTF-8" >>/etc/locale.gen
  locale -a | grep -qix "${l%.UTF-8}.utf8" || missing_locale=1
done
if ((missing_locale)); then
  echo "Generating the locales ${locales[*]}"
  locale-gen
fi
