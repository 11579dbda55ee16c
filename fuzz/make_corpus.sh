#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/:
# the example slides, small slides of every record kind and every way a
# record can be cut short, and slide libraries and image libraries built
# with the lvimages tool, then cut or patched into the faults the readers
# must survive (lying positions and sizes, short directories, wrong headers).
#   fuzz/make_corpus.sh path/to/lvimages
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${1:?usage: fuzz/make_corpus.sh path/to/lvimages}
corpus=fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$corpus"
mkdir -p "$corpus"/{fuzz_slide,fuzz_slidetext,fuzz_slidelib,fuzz_imagelib,fuzz_imagelibedit}

# Entries of a slide library lie at 32 + 36 i, their positions at +32.
# Overwrites bytes of a file at an offset: patch FILE OFFSET '\xHH...'
patch() {
    printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# Slide texts of every record kind and of the ways data can end.
write_text() {
    printf '%s\n' "${@:2}" >"$work/$1.txt"
}
write_text lines       'high 100 50' 'vector 0 0 100 50' 'offset 1 2 3 4' 'endpoint -5 5' 'end'
write_text polygon     'high 100 100' 'colour 1' 'fill 0 -1' 'fill 0 0' 'fill 100 0' 'fill 50 100' 'fill 0 -1' 'end'
write_text bigpolygon  'high 10 10' 'fill 0 -1' 'fill 1 1' 'fill 2 2' 'fill 3 3' 'fill 4 4' 'fill 5 5' 'fill 6 6' \
                       'fill 7 7' 'fill 8 8' 'fill 9 9' 'fill 10 10' 'fill 1 9' 'fill 0 -1' 'end'
write_text colours     'high 20 20' 'colour 0' 'vector 0 0 20 20' 'colour 7' 'vector 0 20 20 0' 'colour 255' 'end low=7'
write_text skipped     'high 30 30' 'skip 0x8000' 'skip 0xfaff' 'vector 1 1 2 2' 'end'
write_text noend       'high 30 30' 'vector 1 1 29 29' 'endpoint 1 1' 'bytes 00'
write_text cutvector   'high 30 30' 'words 0x0010 0x0020'
write_text cutfill     'high 30 30' 'fill 0 -1' 'fill 5 5' 'words 0xfd00 0x0001'
write_text abandoned   'high 30 30' 'vector 1 1 2 2' 'offset 1 1 1 1'
write_text lastbyte    'high 30 30' 'vector 1 1 2 2' 'bytes 07'
write_text trailing    'high 30 30' 'end' 'bytes 01 02 03 04 05'
write_text headeronly  'high 1 1'
write_text zerodots    'high 0 0' 'vector 0 0 10 10' 'end'
write_text far         'high 1 1' 'vector 32767 65535 0 65535' 'offset 127 127 -128 -128' 'endpoint 127 -128' 'end'
write_text oddheader   'id "\x00\xff quoted \"x\"\t"' 'type 255' 'level 0' 'high 65535 1' 'aspect 4294967295' \
                       'hardware-fill 65535' 'vector 0 0 65535 1' 'end'

slides=()
for text in "$work"/*.txt examples/*.txt; do
    name=$(basename "$text" .txt)
    [ "$name" = CMakeLists ] && continue
    for order in little big; do
        "$tool" make "$text" --order "$order" -o "$work/$name-$order.sld"
        slides+=("$work/$name-$order.sld")
    done
done

# Slides: every one made above, plus headers that are not slides.
cp "${slides[@]}" "$corpus/fuzz_slide/"
head -c 30 "$work/lines-little.sld" >"$corpus/fuzz_slide/short-header.sld"
cp "$work/lines-little.sld" "$corpus/fuzz_slide/wrong-test-number.sld"
patch "$corpus/fuzz_slide/wrong-test-number.sld" 29 '\x00\x00'

# Text form: the small texts and the smaller examples (the colour wheel is
# large enough to slow every mutation), and slides to dump.
cp "$work"/*.txt "$corpus/fuzz_slidetext/"
cp examples/floorplan.txt examples/polygons.txt examples/sailboat.txt "$corpus/fuzz_slidetext/"
cp "$work"/{lines,polygon,abandoned,cutfill,trailing}-{little,big}.sld "$corpus/fuzz_slidetext/"

# Slide libraries. The writer names each slide after its file.
mkdir -p "$work/slb"
for name in lines polygon colours abandoned; do
    cp "$work/$name-little.sld" "$work/slb/${name^^}.sld"
done
cp "$work/far-big.sld" "$work/slb/FAR.sld"
slb=$corpus/fuzz_slidelib
"$tool" build "$slb/four.slb" "$work"/slb/{LINES,POLYGON,COLOURS,ABANDONED}.sld
"$tool" build "$slb/one.slb" "$work/slb/FAR.sld"
"$tool" build "$slb/examples.slb" "$work"/{floorplan,sailboat}-little.sld
cp "$slb/four.slb" "$slb/lower-case-signature.slb"
patch "$slb/lower-case-signature.slb" 0 'autocad slide library 1.0'
cp "$slb/four.slb" "$slb/no-terminator.slb"
patch "$slb/no-terminator.slb" 176 'X'                # the terminator's name
cp "$slb/four.slb" "$slb/positions-backwards.slb"
patch "$slb/positions-backwards.slb" 100 '\x20\x00\x00\x00'  # second slide at the header
cp "$slb/four.slb" "$slb/position-past-end.slb"
patch "$slb/position-past-end.slb" 136 '\xff\xff\xff\x7f'
cp "$slb/four.slb" "$slb/duplicate-names.slb"
patch "$slb/duplicate-names.slb" 68 'LINES\x00\x00\x00'
head -c 120 "$slb/four.slb" >"$slb/cut-in-directory.slb"
head -c 250 "$slb/four.slb" >"$slb/cut-in-slide.slb"
head -c 32 "$slb/four.slb" >"$slb/header-only.slb"
cp "$slb/one.slb" "$slb/long-name.slb"
patch "$slb/long-name.slb" 32 'ABCDEFGHIJKLMNOPQRSTUVWXYZ012345'

# Image libraries: one entry of each kind, then the faults of the format.
"$tool" render "$work/polygon-little.sld" --size 6x4 -o "$work/small.png"
"$tool" render "$work/lines-little.sld" --size 5x3 -o "$work/small.bmp"
printf '\xd7\xcd\xc6\x9a\x00\x00\x00\x00\x00\x00\x10\x00\x10\x00\xe8\x03\x00\x00\x00\x00\x00\x00' >"$work/meta.wmf"
ilb=$corpus/fuzz_imagelib
"$tool" create "$ilb/one-slide.ilb" LINES "$work/lines-little.sld" --type slide
cp "$ilb/one-slide.ilb" "$ilb/kinds.ilb"
"$tool" add "$ilb/kinds.ilb" Picture "$work/small.png" --type bitmap
"$tool" add "$ilb/kinds.ilb" META "$work/meta.wmf" --type metafile
"$tool" add "$ilb/kinds.ilb" boat "$work/sailboat-big.sld" --type slide
"$tool" add "$ilb/kinds.ilb" Bmp "$work/small.bmp" --type bitmap
"$tool" add "$ilb/kinds.ilb" lines "$work/abandoned-little.sld" --type slide
# Entries at 16 + 272 i: size at +260, type at +264; the count at byte 12.
cp "$ilb/kinds.ilb" "$ilb/size-4g.ilb"
patch "$ilb/size-4g.ilb" $((16 + 260)) '\xff\xff\xff\xff'
cp "$ilb/kinds.ilb" "$ilb/size-past-end.ilb"
patch "$ilb/size-past-end.ilb" $((16 + 272 + 260)) '\x00\x00\x01\x00'
cp "$ilb/kinds.ilb" "$ilb/count-too-big.ilb"
patch "$ilb/count-too-big.ilb" 12 '\xff\xff\xff\x7f'
cp "$ilb/kinds.ilb" "$ilb/count-zero.ilb"
patch "$ilb/count-zero.ilb" 12 '\x00\x00\x00\x00'
cp "$ilb/kinds.ilb" "$ilb/count-negative.ilb"
patch "$ilb/count-negative.ilb" 12 '\xff\xff\xff\xff'
cp "$ilb/kinds.ilb" "$ilb/type-7.ilb"
patch "$ilb/type-7.ilb" $((16 + 264)) '\x07\x00'
cp "$ilb/kinds.ilb" "$ilb/wrong-magic.ilb"
patch "$ilb/wrong-magic.ilb" 0 'imglib '
cp "$ilb/kinds.ilb" "$ilb/name-unterminated.ilb"
patch "$ilb/name-unterminated.ilb" 16 "$(printf 'N%.0s' {1..256})"
head -c 500 "$ilb/kinds.ilb" >"$ilb/cut-in-directory.ilb"
head -c 16 "$ilb/kinds.ilb" >"$ilb/header-only.ilb"
cp "$ilb"/*.ilb "$corpus/fuzz_imagelibedit/"

for target in "$corpus"/*; do
    echo "$(basename "$target"): $(ls "$target" | wc -l) seeds, $(du -sk "$target" | cut -f1) KB"
done
