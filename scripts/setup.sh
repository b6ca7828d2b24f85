#!/usr/bin/env bash
# Installs the Debian packages this project needs and the machine lacks.
# Idempotent and quiet when everything is already there.
#   scripts/setup.sh run    what building and starting the program needs
#   scripts/setup.sh test   all of that, plus what the tests need
set -euo pipefail

profile="${1:-test}"

run_packages=(
  g++ cmake make pkg-config
  libsqlite3-dev nlohmann-json3-dev libssl-dev libzip-dev libbrotli-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libgl1-mesa-dri librsvg2-bin
  fonts-noto-cjk
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils webkit2gtk-driver dbus python3-xlib appstream desktop-file-utils
  chromium nodejs npm
  afl++
  libreoffice-writer-nogui python3 python3-docx zip
)

packages=("${run_packages[@]}")
if [ "$profile" = test ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  # A command that is already on the machine by other means counts as present.
  case "$package" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
