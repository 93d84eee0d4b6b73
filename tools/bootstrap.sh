#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages the build, the program, the tests and `make deb` need
# (and `make dpkg` / `make debsrc`, the package from debian/). weston and Qt's Wayland
# plugin are for the tests on a headless Wayland compositor.
# Fast path: one dpkg-query over the list; apt-get runs only when something is missing.
set -eu

PACKAGES="
cmake ninja-build g++ make pkg-config
qt6-base-dev qt6-base-dev-tools libgl-dev libfontconfig-dev
libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev libasound2-dev
libespeak-ng-dev libmecab-dev mecab-utils
libzip-dev
libbenchmark-dev
libtomlplusplus-dev libzxing-dev
libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
libx11-dev libxext-dev libxtst-dev libxcb1-dev
fonts-dseg fonts-ipafont-gothic fonts-ipafont-mincho
timgm6mb-soundfont mecab-ipadic-utf8 espeak-ng-data
qt6-image-formats-plugins qt6-translations-l10n
xvfb xauth xdotool x11-utils imagemagick openbox sox
weston qt6-wayland
dpkg-dev file appstream desktop-file-utils help2man time
debhelper lintian
"

# `bootstrap.sh fuzz`: the fuzzing build needs clang and its sanitizer runtimes as well.
if [ "${1:-}" = fuzz ]; then
    PACKAGES="$PACKAGES clang libclang-rt-14-dev"
fi

# One dpkg-query for the whole list: every package that is not fully installed (or that
# dpkg has never heard of, so it prints nothing for it) is missing.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' $PACKAGES 2>/dev/null | awk '$2 == "ii" { print $1 }')
missing=
for p in $PACKAGES; do
    case " $(echo $installed) " in
        *" $p "*) ;;
        *) missing="$missing $p" ;;
    esac
done

[ -z "${missing# }" ] && exit 0

echo "Installing: $missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
