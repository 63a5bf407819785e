#!/usr/bin/env bash
# The .deb built from the already-built tree: its control file, its contents, and the game unpacked into a
# scratch root, moved elsewhere and started from there by name, finding its own assets and racing headless.
# installed_game.sh <build folder> <scratch folder>
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "installed_game: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/gallop_*.deb)
[ -f "${debs[0]}" ] || fail "no gallop_*.deb in $work/out"
deb=${debs[0]}

# The runtime libraries come from dpkg-shlibdeps (a hand list could not know the versions).
depends=$(dpkg-deb -f "$deb" Depends)
for lib in 'libsdl2-2.0-0 (>= ' 'libsdl2-ttf-2.0-0 (>= ' 'libsqlite3-0 (>= ' 'libbullet' 'libstdc++6 (>= ' \
           'libgl1-mesa-dri' 'fonts-noto-cjk | fonts-wqy-microhei'; do
  grep -Fq "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# Who answers for the package: a name and an address, as dpkg and the bug tools expect.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$maintainer" || fail "Maintainer is not 'name <address>': '$maintainer'"

dpkg-deb -x "$deb" "$work/unpacked"
# Unpacked somewhere, then moved: nothing may point at where it was built or first put.
mv "$work/unpacked" "$work/moved"
root=$work/moved/usr
for f in bin/gallop share/applications/gallop.desktop share/icons/hicolor/256x256/apps/gallop.png \
         share/gallop/assets/config/GameConfigData.json; do
  [ -f "$root/$f" ] || fail "the package lacks /usr/$f"
done
# The copyright notice in Debian's machine-readable form: its format line, then a stanza for every file.
copyright=$root/share/doc/gallop/copyright
[ -f "$copyright" ] || fail "the package lacks /usr/share/doc/gallop/copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  || fail "the copyright file does not start with the machine-readable format line"
for field in 'Files: \*' 'Copyright: .+' 'License: .+'; do
  grep -Eqx "$field" "$copyright" || fail "the copyright file lacks a '$field' line"
done
desktop-file-validate "$root/share/applications/gallop.desktop" || fail "the menu entry is not a valid desktop entry"
grep -qx 'Exec=gallop' "$root/share/applications/gallop.desktop" || fail "the menu entry does not start gallop"
grep -qx 'Icon=gallop' "$root/share/applications/gallop.desktop" || fail "the menu entry names another icon"
file "$root/share/icons/hicolor/256x256/apps/gallop.png" | grep -q 'PNG image data, 256 x 256, 8-bit/color RGBA' \
  || fail "the icon is not a 256x256 RGBA PNG"

# Started by name from PATH in an unrelated folder: argv[0] says nothing about where the tree lies.
cd "$work"
export PATH="$root/bin:$PATH"
check=$(gallop --check-assets) || fail "the installed game's assets do not check"
grep -qF "in $root/share/gallop/assets are valid" <<<"$check" || fail "the installed game read other assets: $check"
gallop --headless --autopilot ideal --until result --stage 2 --log-json --data-dir "$work/save" >"$work/race.log" \
  2>"$work/race.err" || { cat "$work/race.err" >&2; fail "the installed game's race failed"; }
grep -q '"event":"result_opened"' "$work/race.log" || fail "the installed game's race never reached its result page"
echo "installed_game: $(basename "$deb") installs, finds $root/share/gallop/assets and races to its result"
