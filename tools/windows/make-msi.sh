#!/usr/bin/env bash
# Builds the per-user Windows installer from app/package/windows/Bildheber.wxs with wixl:
#   tools/windows/make-msi.sh PACKAGE_DIR VERSION OUTPUT.msi
# PACKAGE_DIR is the zip package's folder (tools/build-windows.sh); the publisher and homepage
# are the Debian package's (app/package/Package.cmake), so both packages name the same ones.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PACKAGE_DIR VERSION OUTPUT.msi" >&2; exit 2; }
package=$1 version=$2 output=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
wxs=$root/app/package/windows/Bildheber.wxs

cpack_setting() {
  sed -n "s/^set($1 \([^\" ]*\))$/\1/p" "$root/app/package/Package.cmake"
}
vendor=$(cpack_setting CPACK_PACKAGE_VENDOR)
homepage=$(cpack_setting CPACK_DEBIAN_PACKAGE_HOMEPAGE)
[ -n "$vendor" ] && [ -n "$homepage" ] || { echo "make-msi: no vendor or homepage in Package.cmake" >&2; exit 1; }

# The installer must hold what the zip holds: a file added to the package but not to the
# WiX source would be missing only for MSI users.
packaged=$(cd "$package" && ls | sort)
installed=$(sed -n 's|.*Source="\([^"]*\)".*|\1|p' "$wxs" | sort)
if [ "$packaged" != "$installed" ]; then
  echo "make-msi: $package holds $(echo $packaged), Bildheber.wxs installs $(echo $installed)" >&2
  exit 1
fi

# wixl looks the File sources up in its working folder.
output=$(realpath "$output")
(cd "$package" && wixl --arch x64 -D Version="$version" -D Manufacturer="$vendor" \
  -D Homepage="$homepage" -o "$output" "$wxs")

# wixl leaves out IncludeMaximum: the major upgrade would skip a same-version package, and two
# "Bildheber" would be installed. Set msidbUpgradeAttributesVersionMaxInclusive (512) there.
tables=$(mktemp -d)
trap 'rm -rf "$tables"' EXIT
msiinfo export "$output" Upgrade |
  awk -F '\t' 'BEGIN { OFS = "\t" } NR > 3 && $7 ~ /^WIX_UPGRADE_DETECTED\r?$/ { if ($5 % 1024 < 512) $5 += 512 } 1' \
  >"$tables/Upgrade.idt"
(cd "$tables" && msibuild "$output" -i Upgrade.idt)
