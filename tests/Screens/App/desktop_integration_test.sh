#!/usr/bin/env bash
# The desktop entry validates and names its icon, the sound-bank types register with
# shared-mime-info by their exact names, and `cmake --install` lays out a working installation.
#   desktop_integration_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

desktop-file-validate "$source_dir/desktop/tessaly.desktop"
grep -qx 'Exec=tessaly %F' "$source_dir/desktop/tessaly.desktop"
grep -qx 'Icon=tessaly' "$source_dir/desktop/tessaly.desktop"

mkdir -p "$scratch/mime/packages"
cp "$source_dir/desktop/tessaly-mime.xml" "$scratch/mime/packages/tessaly.xml"
update-mime-database "$scratch/mime"
grep -q '^audio/x-sf2$' "$scratch/mime/types"
grep -q '^audio/dls$' "$scratch/mime/types"
grep -q 'audio/x-sf2:\*\.sf2:cs$' "$scratch/mime/globs2"
grep -q 'audio/dls:\*\.dls:cs$' "$scratch/mime/globs2"
# Names alone make the types, case and all, as Tessaly takes files in: no content sniffing
# offers Tessaly a "Piano.SF2" it would refuse.
if grep -qs 'sfbk' "$scratch/mime/magic"; then
  echo "the sound-bank types must not be found by content" >&2
  exit 1
fi

[[ -x "$build_dir/bin/Tessaly" ]]
prefix="$scratch/prefix"
DESTDIR= cmake --install "$build_dir" --prefix "$prefix" >/dev/null
desktop-file-validate "$prefix/share/applications/tessaly.desktop"
[[ -f "$prefix/share/mime/packages/tessaly.xml" ]]
# The icon the entry names, at the sizes menus and docks ask for.
for size in 16 24 32 48 64 128 256; do
  python3 -c 'import struct, sys
head = open(sys.argv[1], "rb").read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (int(sys.argv[2]),) * 2, sys.argv[1]
' "$prefix/share/icons/hicolor/${size}x${size}/apps/tessaly.png" "$size"
done
[[ -x "$prefix/bin/tessaly" ]]
[[ -f "$prefix/lib/tessaly/resources/Instruments/Grand Piano/instrument.json" ]]
[[ "$(readlink -f "$prefix/bin/tessaly")" == "$(readlink -f "$prefix/lib/tessaly/bin/Tessaly")" ]]
echo "desktop integration ok"
