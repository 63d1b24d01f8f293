#!/usr/bin/env bash
# The desktop entry validates, the sound-bank types register with shared-mime-info by their
# exact names, and `cmake --install` lays out a working installation.
#   desktop_integration_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

desktop-file-validate "$source_dir/desktop/tessaly.desktop"
grep -qx 'Exec=tessaly %F' "$source_dir/desktop/tessaly.desktop"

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
[[ -x "$prefix/bin/tessaly" ]]
[[ -f "$prefix/lib/tessaly/resources/Instruments/Grand Piano/instrument.json" ]]
[[ "$(readlink -f "$prefix/bin/tessaly")" == "$(readlink -f "$prefix/lib/tessaly/bin/Tessaly")" ]]
echo "desktop integration ok"
