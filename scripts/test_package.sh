#!/usr/bin/env bash
# Builds the Debian package in its own Release build folder, the way Debian
# builds packages (its hardening flags), and checks it: lintian finds no
# error, the package holds exactly the expected files, its dependencies were
# computed and can be met, and the installed tree works: varnolt-cli runs and
# tells the version, the desktop entry and the AppStream metadata validate,
# every icon has the size its folder names, and every place that tells the
# version (the window's caption in major.minor) tells the same one.
# Usage: scripts/test_package.sh [BUILD_DIR]   (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}

fail() {
  echo "test_package: $*" >&2
  exit 1
}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVARNOLT_BUILD_GUI=ON -DVARNOLT_BUILD_TESTS=OFF -DVARNOLT_BUILD_BENCH=OFF -DVARNOLT_FUZZ=OFF \
  -DVARNOLT_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"

# What the build was told the release is, as the programs were.
release_header=$dir/generated/varnolt_release.h
release() { sed -n "s/^#define $1 \"\(.*\)\"$/\1/p" "$release_header"; }
version=$(release VARNOLT_VERSION)
app_id=$(release VARNOLT_APP_ID)
[[ -n "$version" && -n "$app_id" ]] || fail "no version or desktop id in $release_header"
deb=$dir/varnolt_${version}_$(dpkg --print-architecture).deb
rm -f "$dir"/varnolt_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
[[ -f "$deb" ]] || fail "cpack did not make $deb"
echo "-- $deb: $(stat -c %s "$deb") bytes"

echo "-- lintian"
lintian --allow-root --fail-on error "$deb"

echo "-- contents"
expected=(
  usr/bin/varnolt
  usr/bin/varnolt-cli
  "usr/share/applications/$app_id.desktop"
  usr/share/doc/varnolt/changelog.gz
  usr/share/doc/varnolt/copyright
  usr/share/man/man1/varnolt-cli.1.gz
  usr/share/man/man1/varnolt.1.gz
  "usr/share/metainfo/$app_id.metainfo.xml"
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/varnolt.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort) ||
  fail "the package's files differ from the expected ones (< expected, > packaged)"

echo "-- control"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libqt6widgets6 libgumbo1 libjpeg62-turbo; do
  [[ "$depends" == *"$library "* ]] || fail "Depends lacks $library: shlibdeps did not run"
done
apt-get install --simulate -qq "$(realpath "$deb")" >/dev/null ||
  fail "the package's dependencies cannot be met here"

echo "-- installed tree"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
installed_version=$("$root/usr/bin/varnolt-cli" --version)
[[ "$installed_version" == "varnolt-cli $version" ]] ||
  fail "installed varnolt-cli --version says '$installed_version', not 'varnolt-cli $version'"
printf 'Мама мыла раму, а папа читал газету в саду у дома.\n' >"$root/left.txt"
printf 'Мама мыла раму, а папа читал книгу в саду у дома.\n' >"$root/right.txt"
percent=$("$root/usr/bin/varnolt-cli" -L 2 "$root/left.txt" "$root/right.txt")
[[ "$percent" =~ ^[0-9]+$ && "$percent" -gt 0 && "$percent" -lt 100 ]] ||
  fail "installed varnolt-cli compared two near texts as '$percent'"

desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate-tree --no-net "$root"

for icon in "$root"/usr/share/icons/hicolor/*/apps/varnolt.png; do
  folder=$(basename "$(dirname "$(dirname "$icon")")")
  [[ $(identify -format '%wx%h' "$icon") == "$folder" ]] || fail "$icon is not $folder"
done

grep -qaF "Varnolt v${version%.*} - " "$root/usr/bin/varnolt" ||
  fail "the window's caption does not show version ${version%.*}"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo's release is not $version"
zcat "$root/usr/share/doc/varnolt/changelog.gz" | head -n 1 | grep -qF "varnolt ($version)" ||
  fail "the changelog's last entry is not $version"
for page in varnolt varnolt-cli; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q '^\.TH .*'"$version" ||
    fail "manual page $page(1) does not name version $version"
done
echo "Package checks passed: $deb"
