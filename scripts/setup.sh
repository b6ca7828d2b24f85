#!/usr/bin/env bash
# Installs the Debian packages this project needs and the machine lacks.
# Idempotent and silent when everything is already there.
#   scripts/setup.sh run    what building and starting the program needs
#   scripts/setup.sh test   all of that, plus what the tests need
# As root it installs with apt-get; otherwise through sudo. Without either it
# prints the line to run as root and exits with status 2.
set -euo pipefail

profile="${1:-test}"
case "$profile" in
  run | test) ;;
  *)
    echo "usage: scripts/setup.sh [run|test]" >&2
    exit 64
    ;;
esac

run_packages=(
  g++ cmake make pkg-config
  libsqlite3-dev nlohmann-json3-dev libssl-dev libzip-dev libbrotli-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libgl1-mesa-dri librsvg2-bin
  fonts-noto-cjk fonts-noto-color-emoji
  xdg-utils
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-16
  xvfb xauth x11-utils webkit2gtk-driver dbus python3-xlib appstream desktop-file-utils
  chromium nodejs npm ca-certificates
  afl++
  libreoffice-writer-nogui python3 python3-docx zip
  e2fsprogs xfsprogs btrfs-progs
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

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "setup: these Debian packages are missing: ${missing[*]}"
      echo "setup: this account is not root and has no sudo; as root, run:"
      echo
      echo "    apt-get update && $install_line"
      echo
      echo "setup: then run this command again."
    } >&2
    exit 2
  fi
  as_root=(sudo)
fi

echo "setup: installing ${missing[*]}" >&2
apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
# A fresh system may have no package lists yet: read them once if the first try fails.
if ! "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  "${apt_get[@]}" update -qq
  "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
