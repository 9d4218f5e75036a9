#!/usr/bin/env bash
# Mastering a show of N scripts onto a floppy image, against mastering it
# into a folder and copying that onto a fresh image with mtools by hand.
#   bench/floppy/floppy_bench.sh setup DIR N    makes a show of N scripts in DIR/src
#   bench/floppy/floppy_bench.sh image DIR      diskwright onto A=DIR/show.img
#   bench/floppy/floppy_bench.sh by-hand DIR    diskwright into a folder, then mformat + mcopy + mattrib
# Time the last two side by side (whole runs, several of each; the median),
# e.g. with /usr/bin/time or hyperfine, at N = 10, 100 and 700. Each script
# names one of 20 pictures of 20 KB; the show folder is hidden.
set -euo pipefail
mode=$1 dir=$2
build=${BUILD:-$(cd "$(dirname "$0")/../.." && pwd)/build}
answers() { printf 'main\n%s\ngo\ny\ny\r' "$1"; }
# diskwright ends a completed run with status 1.
master() { "$build/bin/diskwright" > /dev/null 2>&1 || [ $? -eq 1 ]; }
case $mode in
  setup)
    n=$3
    rm -rf "$dir/src"
    mkdir -p "$dir/src"
    cd "$dir/src"
    head -c 60000 /dev/urandom > ZENPLAY.EXE
    for i in $(seq 1 20); do head -c 20000 /dev/urandom > "P$i.GX2"; done
    # A chain: MAIN, S1, S2, ... each naming the next (a script holds at
    # most 16,842 bytes, so one script cannot name them all).
    for i in $(seq 0 $((n - 1))); do
      name=S$i; [ "$i" -eq 0 ] && name=MAIN
      next=""; [ "$i" -lt $((n - 1)) ] && next="16 's$((i + 1)).pro'"$'\n'
      printf "41 'Pic,p%d.gx2'\n11 'hello'\n%send\n" $(( i % 20 + 1 )) "$next" > "$name.txt"
      "$build/bin/mkpro" "$name.txt" "$name.PRO"
      rm "$name.txt"
    done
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
  *) echo "usage: $0 setup DIR N | image DIR | by-hand DIR" >&2; exit 2 ;;
esac
