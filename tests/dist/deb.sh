#!/usr/bin/env bash
# The Debian package made by `cpack -G DEB`: its contents are the installed tree under /usr, its
# Depends come from dpkg-shlibdeps, and its desktop entry and program work from /usr.
#   deb.sh BUILD_DIR OUTPUT_DIR PROGRAM_DIR APP_ID
set -uo pipefail
here=$(dirname "$0")
# shellcheck source=../program.sh
. "$here/../program.sh"
# shellcheck source=tree.sh
. "$here/tree.sh"

build=$(cd "$1" && pwd)
out=$(realpath -m "$2")
program_dir=$3
id=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$out"
if ! (cd "$build" && cpack -G DEB -B "$out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "not ok - cpack -G DEB makes a package"
  exit 1
fi
debs=("$out"/*.deb)
check "cpack makes one package" [ "${#debs[@]}" = 1 ]
deb=${debs[0]}
echo "# $(basename "$deb")"

# --- contents --------------------------------------------------------------------------------
dpkg-deb -c "$deb" >"$work/contents"
sed 's/^/# /' "$work/contents"
in_package() { awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sed -n 's|^\./usr/||p' | LC_ALL=C sort; }
check "the package holds the installed tree under /usr, nothing else" \
  diff -u <(expected_tree "$program_dir" "$id" "$build/data") <(in_package)

# --- control fields --------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
echo "# Depends: $depends"
for package in libopenmpt0 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libjpeg62-turbo libfontconfig1 libpng16-16 libsystemd0; do
  check "Depends names $package with a version" grep -qE "(^|, )$package \(>= [^)]+\)" <<<"$depends"
done
check "Depends names the package of the label's font" grep -qE "(^|, )fonts-liberation \| fonts-liberation2(,|$)" <<<"$depends"
check "the package is named zoq-sonavell" [ "$(field Package)" = zoq-sonavell ]
check "its section is sound" [ "$(field Section)" = sound ]
check "its priority is optional" [ "$(field Priority)" = optional ]
check "it has a maintainer" grep -qE '^.+ <[^>]+@[^>]+>$' <<<"$(field Maintainer)"
check "it has a summary and a longer description" [ "$(field Description | wc -l)" -ge 2 ]

# --- unpacked --------------------------------------------------------------------------------
dpkg-deb -x "$deb" "$work/root"
entry=$work/root/usr/share/applications/$id.desktop
check "the packaged entry runs /usr/bin/zoq-sonavell" [ "$(entry_value "$entry" Exec)" = /usr/bin/zoq-sonavell ]
check "the packaged entry starts it in /usr/share/zoq-sonavell" [ "$(entry_value "$entry" Path)" = /usr/share/zoq-sonavell ]
check "desktop-file-validate passes the packaged entry" desktop-file-validate "$entry"
check "the packaged program's run path is \$ORIGIN alone" \
  [ "$(run_path "$work/root/usr/$program_dir/zoq-sonavell")" = '$ORIGIN' ]
check "the packaged program finds the packaged library" \
  [ "$(resolved_fmod "$work/root/usr/$program_dir/zoq-sonavell")" = "$work/root/usr/$program_dir/libfmod.so" ]

# --- Debian's own checks ----------------------------------------------------------------------
check "the package has no maintainer scripts" \
  diff -u <(printf '%s\n' control md5sums) <(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed -n 's|^\./\(.\)|\1|p' | LC_ALL=C sort)
doc=$work/root/usr/share/doc/zoq-sonavell
check "the copyright file is in the machine-readable format" \
  [ "$(head -n 1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]
check "the copyright file says that the project states no licence" grep -q "states no licence" "$doc/copyright"
check "the changelog is compressed whole" gzip -t "$doc/changelog.gz"
check "the changelog's latest entry is this version" \
  grep -q "^zoq-sonavell ($(field Version)) " <(zcat "$doc/changelog.gz" | head -n 1)
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
grep -v '^running with root privileges is not recommended!$' "$work/lintian" | sed 's/^/# lintian: /'
check "lintian finds no error and no warning" bash -c '! grep -qE "^[EW]: " "$1"' _ "$work/lintian"

summary
