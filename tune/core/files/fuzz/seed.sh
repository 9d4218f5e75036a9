#!/bin/sh
# Seeds for the MUZ fuzzer: mode byte and two bytes of tune length, then a
# MUZ file (ten marker words, FileInfo, entries).
set -e
dir=$1
header() {  # $1: marker table as 20 escaped bytes
    printf "$1"
    printf '\003\000\001\000\000\000\000\000\000\000\000\000\000\000\000\000'
}
unset10='\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377'
marker1='\377\377\001\000\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377'
entries='\003\020\144\000\061\360\000\000\004\050\310\000'
{ printf '\000\000\000'; header "$unset10"; } > "$dir/empty"
{ printf '\000\000\000'; header "$marker1"; printf "$entries"; } > "$dir/replace"
{ printf '\001\024\000'; header "$marker1"; printf "$entries"; } > "$dir/add"
