#!/bin/sh
# Draws the progress animation shown by the progress dialog: a sheet on which lines of
# data are written one after another, 32 x 32, transparent background. The result,
# progress.gif, is kept in the tree; run this only to change the drawing (ImageMagick).
set -eu
out=${1:-"$(dirname "$0")/progress.gif"}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sheet() {
    # $1: output frame; $2: number of written lines (0-6); $3: x of the pen tip
    lines=""
    i=0
    while [ "$i" -lt "$2" ]; do
        y=$((9 + i * 3))
        lines="$lines line 9,$y 22,$y"
        i=$((i + 1))
    done
    convert -size 32x32 xc:none \
        -fill white -stroke '#606060' -strokewidth 1 \
        -draw "polygon 5,2 21,2 26,7 26,29 5,29" \
        -fill '#d8d8d8' -draw "polygon 21,2 21,7 26,7" \
        -stroke '#1f5fbf' -draw "${lines:-point 0,0}" \
        -stroke '#b07020' -strokewidth 2 -draw "line $3,$((9 + $2 * 3 - 1)) $(($3 + 5)),$((9 + $2 * 3 - 6))" \
        "$tmp/$1"
}

n=0
for k in 0 1 2 3 4 5 6; do
    for x in 9 15; do
        sheet "f$(printf %02d $n).png" "$k" "$x"
        n=$((n + 1))
    done
done
convert -delay 12 -dispose background -loop 0 "$tmp"/f*.png "$out"
