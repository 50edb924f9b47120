#!/usr/bin/env bash
# Writes the small seed images the image and DIB fuzz targets start from.
set -euo pipefail
cd "$(dirname "$0")/../../.."
img=tests/fuzz-seeds/fuzz_image_decode
dib=tests/fuzz-seeds/fuzz_dib_load
mkdir -p "$img" "$dib"
for ext in png jpg bmp tga; do
  ffmpeg -v error -y -f lavfi -i testsrc=s=8x6 -frames:v 1 "$img/seed.$ext"
done
ffmpeg -v error -y -f lavfi -i testsrc=s=5x3 -frames:v 1 -pix_fmt bgra "$dib/seed32.bmp"
ffmpeg -v error -y -f lavfi -i testsrc=s=5x3 -frames:v 1 -pix_fmt pal8 "$dib/seed8.bmp"
ffmpeg -v error -y -f lavfi -i testsrc=s=5x3 -frames:v 1 -pix_fmt bgr24 "$dib/seed24.bmp"
# A raw block: 2 x 2, 32 bits per pixel.
printf '\x02\x00\x00\x00\x02\x00\x00\x00\x20\x00' > "$dib/seed.raw"
printf '\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00' >> "$dib/seed.raw"
