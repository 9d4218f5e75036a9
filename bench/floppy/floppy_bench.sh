#!/usr/bin/env bash
# Mastering a 1.3 MB show onto a floppy image, against mastering it into a
# folder and copying that onto a fresh image with mtools by hand.
#   bench/floppy/floppy_bench.sh setup DIR      makes the show in DIR/src
#   bench/floppy/floppy_bench.sh image DIR      diskwright onto A=DIR/show.img
#   bench/floppy/floppy_bench.sh by-hand DIR    diskwright into a folder, then mformat + mcopy
# Time the last two side by side, e.g. with /usr/bin/time or hyperfine.
set -euo pipefail
mode=$1 dir=$2
build=${BUILD:-$(cd "$(dirname "$0")/../.." && pwd)/build}
answers() { printf 'main\n%s\ngo\ny\ny\r' "$1"; }
# diskwright ends a completed run with status 1.
master() { "$build/bin/diskwright" > /dev/null 2>&1 || [ $? -eq 1 ]; }
case $mode in
  setup)
    mkdir -p "$dir/src"
    cd "$dir/src"
    head -c 60000 /dev/urandom > ZENPLAY.EXE
    desc=""
    for i in $(seq 1 20); do
      head -c 62000 /dev/urandom > "P$i.GX2"
      desc+="1 'p$i.gx2'"$'\n'
    done
    printf '%send\n' "$desc" > main.txt
    "$build/bin/mkpro" main.txt MAIN.PRO
    ;;
  image)
    rm -f "$dir/show.img"
    cd "$dir/src"
    answers a: | DOS_DRIVES="A=$dir/show.img" master
    ;;
  by-hand)
    rm -rf "$dir/folder" "$dir/hand.img"
    mkdir -p "$dir/folder"
    cd "$dir/src"
    answers d: | DOS_DRIVES="D=$dir/folder" master
    mformat -C -i "$dir/hand.img" -f 1440 ::
    MTOOLS_SKIP_CHECK=1 mcopy -i "$dir/hand.img" -s -m -Q "$dir/folder"/* ::/
    MTOOLS_SKIP_CHECK=1 mattrib -i "$dir/hand.img" +h "::/$(printf '\177')SHOW"
    ;;
  *) echo "usage: $0 setup|image|by-hand DIR" >&2; exit 2 ;;
esac
