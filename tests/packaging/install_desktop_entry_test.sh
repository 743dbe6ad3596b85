#!/bin/sh
# install-desktop-entry on a copy of the portable folder's desktop files: the entry and icons go in, and --remove
# takes them out with the folders it made, leaving what was there before.
# Usage: install_desktop_entry_test.sh PACKAGING-FOLDER
set -eu
packaging=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/desktop"
cp "$packaging/install-desktop-entry" "$work/app/"
cp "$packaging"/org.optiloom.Optiloom* "$work/app/desktop/"
printf '#!/bin/sh\n' >"$work/app/optiloom"
chmod +x "$work/app/optiloom"
fail() { echo "FAILED: $*" >&2; exit 1; }

export HOME="$work/home" XDG_DATA_HOME="$work/data"
"$work/app/install-desktop-entry" >/dev/null
[ -f "$work/data/applications/org.optiloom.Optiloom.desktop" ] || fail "no menu entry"
[ -f "$work/data/icons/hicolor/256x256/apps/org.optiloom.Optiloom.png" ] || fail "no icon"
"$work/app/install-desktop-entry" --remove >/dev/null
[ -z "$(ls -A "$work/data")" ] || fail "--remove left $(find "$work/data" -mindepth 1 | tr '\n' ' ')"

# Another program's icon and entry stay, with the folders that hold them.
mkdir -p "$work/data/icons/hicolor/48x48/apps" "$work/data/applications"
touch "$work/data/icons/hicolor/48x48/apps/other.png" "$work/data/applications/other.desktop"
"$work/app/install-desktop-entry" >/dev/null
"$work/app/install-desktop-entry" --remove >/dev/null
[ -f "$work/data/icons/hicolor/48x48/apps/other.png" ] || fail "another icon was removed"
[ -f "$work/data/applications/other.desktop" ] || fail "another entry was removed"
[ ! -e "$work/data/icons/hicolor/scalable" ] || fail "the empty scalable folder stayed"
echo "install-desktop-entry: ok"
