# Sourced by the installing and packaging tests: what an installed tree holds.

# expected_tree PROGRAM_DIR APP_ID SONGS_DIR: every file an install lays out, relative to its
# prefix, sorted; the songs are the ones the build composed into SONGS_DIR.
expected_tree() {
  local program_dir=$1 id=$2 songs=$3 size song
  {
    echo "bin/zoq-sonavell"
    echo "$program_dir/zoq-sonavell"
    echo "$program_dir/libfmod.so"
    echo "share/applications/$id.desktop"
    echo "share/metainfo/$id.metainfo.xml"
    echo "share/man/man6/zoq-sonavell.6.gz"
    echo "share/doc/zoq-sonavell/copyright"
    echo "share/doc/zoq-sonavell/changelog.gz"
    for size in 16 24 32 48 64 72 96 128; do
      echo "share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
    for song in "$songs"/*.xm; do
      echo "share/zoq-sonavell/data/$(basename "$song")"
    done
  } | LC_ALL=C sort
}

# files_below DIR: the files below DIR, relative to it, sorted.
files_below() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort); }

# entry_value FILE KEY: a key's value in the desktop entry's main group.
entry_value() { sed -n "/^\[Desktop Entry\]/,/^\[/ s/^$2=//p" "$1"; }

# run_path FILE: the ELF file's RUNPATH and RPATH entries, one per line.
run_path() { readelf -d "$1" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p'; }

# resolved_fmod PROGRAM: where the loader finds the playback library for PROGRAM.
resolved_fmod() { env -u LD_LIBRARY_PATH ldd "$1" | sed -n 's/^[[:space:]]*libfmod\.so => \(.*\) (0x[0-9a-f]*)$/\1/p'; }
