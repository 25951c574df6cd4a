#!/usr/bin/env bash
# Renders the icon's PNG sizes from vellumix.svg; run after changing the SVG
# and commit the results. Needs rsvg-convert (librsvg2-bin) and pngquant.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert --width "$size" --height "$size" vellumix.svg -o "${size}x${size}/vellumix.png"
    # 98 and 99: the palette would be larger or worse; the full colour file stays.
    status=0
    pngquant --force --skip-if-larger --strip --output "${size}x${size}/vellumix.png" \
        -- "${size}x${size}/vellumix.png" || status=$?
    case "$status" in 0 | 98 | 99) ;; *) exit "$status" ;; esac
done
