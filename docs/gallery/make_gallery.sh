#!/bin/sh
# Makes the README's gallery: every sample drawn by `vimble render` as the
# window draws it, and a few samples planted as glb and shown by f3d under
# Xvfb (glb is +Y up, f3d's default). Run from anywhere:
#   docs/gallery/make_gallery.sh [path/to/vimble]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
vimble=${1:-$root/build/vimble}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vimble-gallery-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for sample in "$root"/data/samples/*.json; do
    name=$(basename "$sample" .json)
    "$vimble" render "$sample" "$here/$name.png" --size 240x240
done

for name in oak spruce willow palm; do
    "$vimble" plant "$root/data/samples/$name.json" "$scratch/$name.glb"
    xvfb-run -a -s "-screen 0 1280x1024x24" f3d "$scratch/$name.glb" \
        --output "$here/$name-f3d.png" --resolution 480,480 \
        --camera-view-angle 25 --camera-elevation-angle 5 --bg-color 1,1,1
done
