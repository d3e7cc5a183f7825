#!/usr/bin/env bash
# Screenshots of the Windows window under Wine with the sample pictures queued, at 96 and at
# 144 DPI (Wine's LogPixels): docs/screenshot-windows.png and docs/screenshot-windows-144dpi.png.
# Run after tools/build-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

source "${BILDHEBER_WINDOWS_DEPS:-/var/cache/bildheber/windows-deps}/env.sh"
wine=/usr/lib/wine/wine64
if ! command -v Xvfb >/dev/null || ! command -v import >/dev/null || ! command -v xdotool >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb imagemagick \
    x11-utils xdotool >/dev/null
fi
display=:$((80 + RANDOM % 9))
Xvfb "$display" -screen 0 1600x1400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
scratch=$(mktemp -d)
set_dpi() {
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
trap 'set_dpi 96; /usr/lib/wine/wineserver64 -k 2>/dev/null; kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
export DISPLAY=$display
cp build-windows/app/bildheber.exe samples/*.jpg "$scratch/"

# shoot DPI FILE: the window at DPI, saved as FILE.
shoot() {
  set_dpi "$1"
  (cd "$scratch" && "$wine" bildheber.exe Fliesen.jpg Leuchtturm.jpg Sonnenuntergang.jpg \
    >/dev/null 2>&1) &
  local app=$!
  local window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Bildheber$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "screenshot-windows: no window at $1 DPI" >&2; exit 1; }
  sleep 2
  import -window "$window" "$2"
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  wait "$app" || true
  echo "saved $2"
}
shoot 96 docs/screenshot-windows.png
shoot 144 docs/screenshot-windows-144dpi.png
