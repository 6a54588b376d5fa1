#!/usr/bin/env bash
# Makes the release archives from the Linux and the Windows builds:
#   hexweld-VERSION-windows-x86_64.zip     hexweld.exe, debug.exe, README.txt,
#                                          the examples, the manuals as text
#   hexweld-VERSION-linux-x86_64.tar.gz    hexweld, debug, README.md, man pages
# Text files in the zip are UTF-8 with CR LF line ends, as Windows editors
# expect.
# Usage: tools/dist.sh LINUX_BUILD WINDOWS_BUILD OUTPUT_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
version=$(sed -n 's/^project(hexweld VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$1" >"$2"; }
manual() { GROFF_NO_SGR=1 groff -man -Tutf8 -P-cbou "$1" | sed -e 's/\r$//' -e 's/$/\r/' >"$2"; }

win=hexweld-$version-windows-x86_64
mkdir -p "$work/$win/examples"
# The programs without their debugging information.
x86_64-w64-mingw32-strip -o "$work/$win/hexweld.exe" "$windows/bin/hexweld.exe"
x86_64-w64-mingw32-strip -o "$work/$win/debug.exe" "$windows/bin/debug.exe"
crlf "$root/README.md" "$work/$win/README.txt"
manual "$root/doc/hexweld.1" "$work/$win/hexweld.txt"
manual "$root/doc/debug.1" "$work/$win/debug.txt"
for f in "$root"/examples/*; do
  [ -f "$f" ] || continue
  case $f in
    *.asm | *.bas | *.expect | *.md) crlf "$f" "$work/$win/examples/$(basename "$f")" ;;
    *) cp "$f" "$work/$win/examples/" ;;
  esac
done
rm -f "$out/$win.zip"
(cd "$work" && TZ=UTC find "$win" -exec touch -d @0 {} + && zip -qrX "$out/$win.zip" "$win")

lin=hexweld-$version-linux-x86_64
mkdir -p "$work/$lin/bin" "$work/$lin/man/man1"
strip -o "$work/$lin/bin/hexweld" "$linux/bin/hexweld"
strip -o "$work/$lin/bin/debug" "$linux/bin/debug"
cp "$root/README.md" "$work/$lin/"
cp "$root/doc/hexweld.1" "$root/doc/debug.1" "$work/$lin/man/man1/"
tar -C "$work" --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -czf "$out/$lin.tar.gz" "$lin"
echo "$out/$win.zip"
echo "$out/$lin.tar.gz"
