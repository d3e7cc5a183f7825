#!/usr/bin/env bash
# Tests the Windows build under wine64 (run as root, after tools/build-windows.sh):
#   1. the cross-built tests, through CTest with Wine as the emulator;
#   2. bildheber-cli.exe and the Linux bildheber-cli upload the same photos (Unicode names
#      included) to the local image host: every request body is the same byte for byte, apart
#      from the time in the multipart boundary;
#   3. bildheber.exe, started with two photos, uploads them on a click of "Hochladen": its log
#      beside it has both, and the clipboard holds both codes;
#   4. the MSI installs for the user without asking for more (files, shortcuts, "Öffnen mit",
#      "Apps & Features"), the installed programs upload and keep their logs beside them, a newer
#      MSI replaces it, an older one refuses, and the uninstall removes all it installed but the
#      logs;
#   5. the window at 96, 120, 144 and 192 DPI on a screen with room for it, and at 144 DPI on
#      one without: its size, every text inside its control, a real click on "Hochladen";
#   6. bildheber-cli.exe uploads through the proxy of the Internet settings (tinyproxy), and
#      goes direct when their bypass list names the host.
set -euo pipefail
cd "$(dirname "$0")/.."

source "${BILDHEBER_WINDOWS_DEPS:-/var/cache/bildheber/windows-deps}/env.sh"
wine=/usr/lib/wine/wine64
[ -x build-windows/package/bildheber-cli.exe ] || { echo "test-windows: run tools/build-windows.sh first" >&2; exit 1; }
[ -x build/app/bildheber-cli ] || cmake --build --preset default --target bildheber-cli bildheber-imghost >/dev/null

scratch=$(mktemp -d)
source tools/imghost/start.sh
wineserver=/usr/lib/wine/wineserver64
msi_prefix=
dpi_prefix=
proxy_prefix=
trap 'kill "${image_host_pid:-}" "${xvfb:-}" "${xvfb_large:-}" "${tinyproxy_pid:-}" 2>/dev/null || true
  [ -z "$proxy_prefix" ] || WINEPREFIX=$proxy_prefix "$wineserver" -k 2>/dev/null || true
  [ -z "$msi_prefix" ] || WINEPREFIX=$msi_prefix "$wineserver" -k 2>/dev/null || true
  [ -z "$dpi_prefix" ] || WINEPREFIX=$dpi_prefix "$wineserver" -k 2>/dev/null || true
  [ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"' EXIT

# Windows need a display even under Wine: a virtual X server of our own; xdotool clicks, xclip
# reads the clipboard Wine shares with X.
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xclip >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xdotool xclip >/dev/null
fi
for number in $(seq 70 99); do
  [ -e "/tmp/.X$number-lock" ] || break
done
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$number"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done

if [ -f build-windows/CTestTestfile.cmake ]; then
  # One Wine server for all tests (not one left by a run that stopped half-way), its services
  # started by a first program that does nothing: a test in that role passed but never ended.
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -p
  timeout 120 "$wine" cmd /c exit 0 >/dev/null 2>&1 || true
  # The tests choose their proxies themselves.
  unset https_proxy HTTPS_PROXY all_proxy ALL_PROXY
  ctest --test-dir build-windows --output-on-failure -j "$(nproc)" --timeout 120
  "$wineserver" -k 2>/dev/null || true
fi
fail() { echo "test-windows: $*" >&2; exit 1; }

photos=$scratch/photos
mkdir "$photos"
cp samples/*.jpg "$photos"
cp samples/Fliesen.jpg "$photos/Ωmega.jpg"
cp samples/Leuchtturm.jpg "$photos/Über die Brücke.jpg"

# upload NAME PROGRAM...: uploads the photos with the program to a host of its own, whose kept
# request bodies land in $scratch/NAME.
upload() {
  local name=$1
  shift
  start_image_host "$scratch/$name-host" "$scratch/$name-host.log" --keep-bodies
  SSL_CERT_FILE=$scratch/$name-host/localhost-cert.pem BILDHEBER_SERVER=localhost:$image_host_port \
    "$@" >"$scratch/$name.codes" 2>"$scratch/$name.status" || {
      cat "$scratch/$name.status" >&2
      fail "$name: the upload failed"
    }
  kill "$image_host_pid"
  wait "$image_host_pid" 2>/dev/null || true
}
linux_files=("$photos"/*.jpg)
windows_files=()
for file in "${linux_files[@]}"; do windows_files+=("$("$wine" winepath -w "$file" 2>/dev/null)"); done
upload linux build/app/bildheber-cli "${linux_files[@]}"
cp build-windows/package/bildheber-cli.exe "$scratch/"
upload windows "$wine" "$scratch/bildheber-cli.exe" "${windows_files[@]}"

python3 - "$scratch" "${#linux_files[@]}" <<'PY'
import pathlib, re, sys
scratch, count = pathlib.Path(sys.argv[1]), int(sys.argv[2])
def bodies(name):
    files = sorted((scratch / f"{name}-host" / "pictures").glob("*.body"),
                   key=lambda path: int(path.stem.split("-")[2]))  # the host's upload counter
    return [re.sub(rb"--------\d{15}", b"--------<time>", path.read_bytes()) for path in files]
linux, windows = bodies("linux"), bodies("windows")
if len(linux) != count or len(windows) != count:
    sys.exit(f"test-windows: {len(linux)} Linux and {len(windows)} Windows uploads, not {count}")
for number, (a, b) in enumerate(zip(linux, windows), 1):
    if a != b:
        at = next(i for i in range(min(len(a), len(b))) if a[i] != b[i]) if a[:len(b)] != b[:len(a)] else min(len(a), len(b))
        sys.exit(f"test-windows: upload {number} differs at byte {at}: {a[at:at+60]!r} / {b[at:at+60]!r}")
print(f"test-windows: {count} request bodies from bildheber-cli.exe are the Linux build's, byte for byte")
PY

# 3. The window.
window_dir=$scratch/window
mkdir "$window_dir"
cp build-windows/package/bildheber.exe samples/Fliesen.jpg samples/Leuchtturm.jpg "$window_dir/"
start_image_host "$scratch/window-host" "$scratch/window-host.log"
(cd "$window_dir" &&
  SSL_CERT_FILE=$scratch/window-host/localhost-cert.pem BILDHEBER_SERVER=localhost:$image_host_port \
    "$wine" bildheber.exe "$("$wine" winepath -w "$window_dir/Fliesen.jpg" 2>/dev/null)" \
    "$("$wine" winepath -w "$window_dir/Leuchtturm.jpg" 2>/dev/null)" >"$scratch/window.out" 2>&1) &
# wait_for_window: sets window to the X window titled "Bildheber" once one shows.
wait_for_window() {
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Bildheber$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || fail "the window did not appear"
  sleep 1
}
# upload_in_window LOG COUNT: clicks "Hochladen" in $window and waits for COUNT uploads in LOG.
upload_in_window() {
  local log=$1 count=$2
  # "Hochladen": the X window is the client area below the menu bar's 19 pixels.
  xdotool mousemove --window "$window" 76 57 click 1
  for _ in $(seq 150); do
    [ "$(grep -c ': Upload File ' "$log" 2>/dev/null)" = "$count" ] && return 0
    sleep 0.2
  done
  fail "the window's log $log has not $count uploads"
}
wait_for_window
upload_in_window "$window_dir/bildheber_log.txt" 2
clipboard=$(xclip -o -selection clipboard 2>/dev/null || true)
[ "$(grep -c '^\[URL=https://localhost:[0-9]*/imghost/p/.*\[/URL\]$' <<<"$clipboard")" = 2 ] ||
  fail "the clipboard does not hold both codes: $clipboard"
"$wineserver" -k 2>/dev/null || true  # the window and Wine with it
echo "test-windows: bildheber.exe uploaded two photos on a click of \"Hochladen\"; both codes on the clipboard"

# 4. The MSI, in a copy of the Wine prefix: a run that stops half-way leaves nothing installed
# where the other tests run. msiexec runs as Wine's user (the Unix user); Wine enforces no
# administrator's rights, so the package's per-user flags are checked in its tables first.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
msi=build-windows/bildheber-$version.msi
[ -f "$msi" ] || fail "no $msi; run tools/build-windows.sh"
publisher=$(sed -n 's/^set(CPACK_PACKAGE_VENDOR \(.*\))$/\1/p' app/package/Package.cmake)
python3 tools/windows/msi_checks.py package "$msi" "$version" "$publisher" ||
  fail "$msi breaks the rules of a per-user package"
msi_prefix=$scratch/msi-wine
cp -a "$WINEPREFIX" "$msi_prefix"
msi_wine() { WINEPREFIX=$msi_prefix "$wine" "$@"; }
WINEPREFIX=$msi_prefix "$wineserver" -p
windows_path() { msi_wine winepath -w "$1" 2>/dev/null; }
profile=$msi_prefix/drive_c/users/$(id -un)
install_dir=$profile/AppData/Local/Programs/Bildheber
install_win="C:\\users\\$(id -un)\\AppData\\Local\\Programs\\Bildheber"
start_menu_lnk="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Bildheber.lnk"
send_to_lnk=$profile/AppData/Roaming/Microsoft/Windows/SendTo/Bildheber.lnk
classes='HKCU\Software\Classes'
keys=("$classes\Applications\bildheber.exe" "$classes\.jpg\OpenWithList\bildheber.exe"
  "$classes\.jpeg\OpenWithList\bildheber.exe" "HKCU\Software\\$publisher\Bildheber")
# arp_versions: the versions of "Bildheber" in "Apps & Features" (Wine keeps them under HKLM).
arp_versions() {
  local root
  for root in HKCU HKLM; do
    msi_wine reg query "$root\Software\Microsoft\Windows\CurrentVersion\Uninstall" /s 2>/dev/null |
      tr -d '\r' | awk -v publisher="$publisher" '
        /^HKEY_/ { if (name == "Bildheber" && by == publisher) print version; name = by = version = "" }
        $1 == "DisplayName" { name = $3 } $1 == "Publisher" { by = $3 } $1 == "DisplayVersion" { version = $3 }
        END { if (name == "Bildheber" && by == publisher) print version }'
  done
}
msiexec() { # msiexec OPTION MSI: quiet, with a verbose log of its own
  msi_wine msiexec "$1" "$(windows_path "$2")" /qn /l*v "$(windows_path "$scratch/msiexec-$(basename "$2").log")"
}

msiexec /i "$msi" || fail "msiexec /i $msi failed (log: $scratch/msiexec-$(basename "$msi").log)"
for program in build-windows/package/*; do
  cmp -s "$program" "$install_dir/$(basename "$program")" || fail "$(basename "$program") is not installed in $install_dir"
done
for lnk in "$start_menu_lnk" "$send_to_lnk"; do
  [ "$(python3 tools/windows/msi_checks.py shortcut "$lnk")" = "$install_win\bildheber.exe"$'\n'"$install_win\\" ] ||
    fail "$lnk does not start $install_win\bildheber.exe in its folder"
done
command=$(msi_wine reg query "${keys[0]}\shell\open\command" /ve | tr -d '\r')
grep -qF "REG_SZ    \"$install_win\bildheber.exe\" \"%1\"" <<<"$command" || fail "open command: $command"
types=$(msi_wine reg query "${keys[0]}\SupportedTypes" | tr -d '\r')
grep -q '^ *\.jpg *REG_SZ' <<<"$types" && grep -q '^ *\.jpeg *REG_SZ' <<<"$types" || fail "supported types: $types"
for key in "${keys[@]}"; do
  msi_wine reg query "$key" >/dev/null 2>&1 || fail "no $key"
done
[ "$(arp_versions)" = "$version" ] || fail "\"Apps & Features\" shows Bildheber $(arp_versions), not once $version"

# The installed programs: bildheber-cli.exe uploads and logs beside itself.
[ "$(msi_wine "$install_win\bildheber-cli.exe" --version | tr -d '\r')" = "bildheber-cli $version" ] ||
  fail "the installed bildheber-cli.exe is not version $version"
upload installed env WINEPREFIX="$msi_prefix" "$wine" "$install_win\bildheber-cli.exe" \
  "$(windows_path "$photos/Fliesen.jpg")" "$(windows_path "$photos/Ωmega.jpg")"
[ "$(grep -c '^\[URL=' "$scratch/installed.codes")" = 2 ] || fail "the installed bildheber-cli.exe printed no two codes"
[ "$(grep -c ': Upload File ' "$install_dir/bildheber-cli_log.txt" 2>/dev/null)" = 2 ] ||
  fail "bildheber-cli.exe did not log beside itself in $install_dir"

# The window, started as the Start menu's shortcut starts it, with two photos; then as Explorer
# starts it for one more ("Öffnen mit"): that start hands its photo to the window and ends.
start_target=$(python3 tools/windows/msi_checks.py shortcut "$start_menu_lnk" | head -1)
start_image_host "$scratch/msi-window-host" "$scratch/msi-window-host.log"
export SSL_CERT_FILE=$scratch/msi-window-host/localhost-cert.pem BILDHEBER_SERVER=localhost:$image_host_port
(cd "$install_dir" && msi_wine "$start_target" "$(windows_path "$photos/Fliesen.jpg")" \
  "$(windows_path "$photos/Leuchtturm.jpg")" >"$scratch/msi-window.out" 2>&1) &
wait_for_window
(cd "$install_dir" && timeout 60 env WINEPREFIX="$msi_prefix" "$wine" "$start_target" \
  "$(windows_path "$photos/Über die Brücke.jpg")") ||
  fail "the second start of the installed bildheber.exe failed"
[ "$(xdotool search --name '^Bildheber$' | wc -l)" = 1 ] || fail "the second start opened a window of its own"
[ -e "$install_dir/bildheber_window.lock" ] || fail "the installed window holds no claim in $install_dir"
upload_in_window "$install_dir/bildheber_log.txt" 3
unset SSL_CERT_FILE BILDHEBER_SERVER
kill "$image_host_pid"
WINEPREFIX=$msi_prefix "$wineserver" -k 2>/dev/null || true
WINEPREFIX=$msi_prefix "$wineserver" -p
logs=$(cd "$install_dir" && sha256sum bildheber_log.txt bildheber-cli_log.txt)

# A newer package replaces the installed one; an older one then refuses to install.
newer=$(awk -F. 'BEGIN { OFS = "." } { $NF += 1; print }' <<<"$version")
bash tools/windows/make-msi.sh build-windows/package "$newer" "$scratch/bildheber-$newer.msi"
msiexec /i "$scratch/bildheber-$newer.msi" || fail "the upgrade to $newer failed"
[ "$(arp_versions)" = "$newer" ] || fail "after the upgrade \"Apps & Features\" shows $(arp_versions | tr '\n' ' ')"
[ -f "$install_dir/bildheber.exe" ] || fail "the upgrade left no bildheber.exe"
! msiexec /i "$msi" || fail "$msi installed over the newer $newer"
[ "$(arp_versions)" = "$newer" ] || fail "after the downgrade \"Apps & Features\" shows $(arp_versions | tr '\n' ' ')"

# The uninstall takes programs, shortcuts and keys, and leaves the logs as they were.
msiexec /x "$scratch/bildheber-$newer.msi" || fail "msiexec /x failed"
for gone in "$install_dir/bildheber.exe" "$install_dir/bildheber-cli.exe" "$start_menu_lnk" "$send_to_lnk"; do
  [ ! -e "$gone" ] || fail "the uninstall left $gone"
done
for key in "${keys[@]}"; do
  ! msi_wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall left $key"
done
[ -z "$(arp_versions)" ] || fail "\"Apps & Features\" still shows Bildheber"
[ "$(cd "$install_dir" && sha256sum bildheber_log.txt bildheber-cli_log.txt)" = "$logs" ] ||
  fail "the uninstall changed or removed the logs in $install_dir"
echo "test-windows: $msi installs for the user, uploads, upgrades to $newer, refuses the downgrade and uninstalls; the logs stay"

# 5. The window at other DPIs (Wine's LogPixels), each test in a process of its own, as CTest runs
# them, in a copy of the Wine prefix whose DPI is changed. A 3840x2160 screen has room for the
# form at 192 DPI; the first screen has none at 144.
dpi_prefix=$scratch/dpi-prefix
cp -a "$WINEPREFIX" "$dpi_prefix"
Xvfb ":$((number + 1))" -screen 0 3840x2160x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_large=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$((number + 1))" ] && break; sleep 0.1; done
# dpi_wine SCREEN PROGRAM...: Wine's programs of one server all need the same X display.
dpi_wine() {
  local screen=$1
  shift
  DISPLAY=$screen WINEPREFIX=$dpi_prefix "$wine" "$@"
}
dpi_tests=(TheClientAreaIsTheFormScaledByTheDpiOrAsMuchAsFits EveryTextFitsItsControl
  AClickOnHochladenWhereTheScaledFormPutsItUploads OnAMonitorOfAnotherDpiTheWindowRescalesItself)
for run in ":$((number + 1)) 96" ":$((number + 1)) 120" ":$((number + 1)) 144" \
  ":$((number + 1)) 192" ":$number 144"; do
  read -r screen dpi <<<"$run"
  if [ "$screen" != "${server_screen:-}" ]; then
    WINEPREFIX=$dpi_prefix "$wineserver" -k 2>/dev/null || true
    DISPLAY=$screen WINEPREFIX=$dpi_prefix "$wineserver" -p
    server_screen=$screen
  fi
  dpi_wine "$screen" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  for name in "${dpi_tests[@]}"; do
    dpi_wine "$screen" build-windows/tests/bildheber_tests.exe \
      --gtest_filter="Win32DpiTest.$name" >"$scratch/dpi.log" 2>&1 ||
      { cat "$scratch/dpi.log" >&2; fail "$name at $dpi DPI on $screen"; }
  done
done
WINEPREFIX=$dpi_prefix "$wineserver" -k 2>/dev/null || true
echo "test-windows: the window's size, texts and a click on \"Hochladen\" are right at 96, 120, 144 and 192 DPI"

# 6. The proxy of the Internet settings, in a copy of the Wine prefix: used when no environment
# variable names one (none does here), its bypass list honoured.
proxy_prefix=$scratch/proxy-prefix
cp -a "$WINEPREFIX" "$proxy_prefix"
proxy_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$scratch/tinyproxy.conf" <<CONF
Port $proxy_port
Listen 127.0.0.1
Timeout 30
MaxClients 20
LogLevel Info
LogFile "$scratch/tinyproxy.log"
Allow 127.0.0.1
CONF
/usr/bin/tinyproxy -d -c "$scratch/tinyproxy.conf" >/dev/null 2>&1 &
tinyproxy_pid=$!
# internet_settings PROXY BYPASS: a fixed proxy in the binary form Windows keeps the settings in
# (version, counter, flags "direct or proxy", then each string after its length).
internet_settings() {
  local hex
  hex=$(python3 -c 'import struct, sys
strings = [s.encode() for s in sys.argv[1:3]] + [b""]
blob = struct.pack("<III", 0x46, 0, 3) + b"".join(struct.pack("<I", len(s)) + s for s in strings)
print((blob + bytes(32)).hex())' "$1" "$2")
  WINEPREFIX=$proxy_prefix "$wine" reg add \
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
    /v DefaultConnectionSettings /t REG_BINARY /d "$hex" /f >/dev/null 2>&1
}
tunnels() { grep -c "CONNECT localhost:" "$scratch/tinyproxy.log" 2>/dev/null || true; }
internet_settings "127.0.0.1:$proxy_port" "*.example.org"
upload system-proxy env WINEPREFIX="$proxy_prefix" "$wine" "$scratch/bildheber-cli.exe" \
  "${windows_files[0]}"
[ "$(tunnels)" -ge 1 ] || fail "bildheber-cli.exe did not use the proxy of the Internet settings"
through=$(tunnels)
internet_settings "127.0.0.1:$proxy_port" "*.example.org;localhost"
upload system-proxy-bypassed env WINEPREFIX="$proxy_prefix" "$wine" "$scratch/bildheber-cli.exe" \
  "${windows_files[0]}"
[ "$(tunnels)" = "$through" ] || fail "bildheber-cli.exe went through the proxy for a bypassed host"
WINEPREFIX=$proxy_prefix "$wineserver" -k 2>/dev/null || true
echo "test-windows: bildheber-cli.exe uploads through the proxy of the Internet settings and honours their bypass list"
