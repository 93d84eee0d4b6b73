#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the application icon's PNG sizes from its SVGs into packaging/icons/ (they are
# checked in, so a build needs no SVG renderer). Needs rsvg-convert (Debian: librsvg2-bin).
# The 16-pixel icon has a drawing of its own on a 16-pixel grid; the others are the main
# drawing scaled.
set -eu
cd "$(dirname "$0")/../packaging/icons"
for size in 16 22 24 32 48 64 128 256; do
    svg=zelmora.svg
    [ "$size" -eq 16 ] && svg=zelmora-small.svg
    rsvg-convert -w "$size" -h "$size" "$svg" -o "zelmora-$size.png"
done
echo "Wrote packaging/icons/zelmora-{16,22,24,32,48,64,128,256}.png"
