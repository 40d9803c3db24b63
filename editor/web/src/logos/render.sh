#!/usr/bin/env bash
# Redraws the committed logo PNGs from their SVG sources (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for name in plug-logo vardek-logo; do
  rsvg-convert --format=png --output="$name.png" "$name.svg"
done
