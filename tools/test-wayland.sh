#!/usr/bin/env bash
# Runs the window natively on a real Wayland compositor nested on a virtual X server, weston,
# GNOME's mutter or KDE's KWin (tools/test-wayland.sh [weston|mutter|kwin], weston unless told),
# and checks (run as root; builds what it needs in build/):
#   a. the window is a Wayland toplevel of its own (Qt's Wayland platform), not an X11 window;
#   b. a click on its picture area captures a picture from the Wayland clipboard;
#   c. files dropped on the yellow panel are queued: from a Wayland program, from one whose
#      files are ready only a while after the drag started (as Xwayland's proxy for an X11
#      program may deliver them), and from an X11 program on Xwayland;
#   d. the window's size on a 1280x800 output, and whether all of it is on screen;
#   e. "Hochladen" uploads what b and c queued (to the local image host) and the forum codes
#      land on the Wayland clipboard;
#   f. a run that ends while another Wayland program has the keyboard focus leaves the clipboard
#      alone, and a click on the window then puts the forum codes on it;
#   g. (reported only) whether the forum codes stay on the clipboard once the window has ended;
#   h. on an output of scale 2 the window draws at that scale.
# Each check prints PASS or FAIL (SKIP where this compositor cannot do what it needs); the
# script exits 1 when one fails. Set BILDHEBER_KEEP=1 to keep the scratch folder (traces, logs).
set -euo pipefail
cd "$(dirname "$0")/.."
compositor=${1:-weston}
case $compositor in
  weston | mutter | kwin) ;;
  *) echo "usage: tools/test-wayland.sh [weston|mutter|kwin]" >&2; exit 2 ;;
esac

bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target bildheber bildheber-drag-source bildheber-imghost >/dev/null

scratch=$(mktemp -d)
pids=()
# Ends the compositor with its Xwayland and session bus (and the script mutter and KWin started).
stop_compositor() {
  [ -z "${compositor_group:-}" ] || kill -- -"$compositor_group" 2>/dev/null || true
  [ ! -s "$scratch/reporter.pid" ] || kill "$(cat "$scratch/reporter.pid")" 2>/dev/null || true
  [ -z "${compositor_group:-}" ] || wait "$compositor_group" 2>/dev/null || true
  compositor_group=
  rm -f "$scratch/x11-display" "$scratch/reporter.pid"
}
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_compositor
  kill "${image_host_pid:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "${BILDHEBER_KEEP:-}" ]; then echo "test-wayland: kept $scratch"; else rm -rf "$scratch"; fi
}
trap cleanup EXIT

failures=0
pass() { echo "PASS $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
skip() { echo "SKIP $*"; }
stage() { echo "test-wayland: $* ($SECONDS s)"; }
wait_for() {  # wait_for TENTHS COMMAND...: true once COMMAND succeeds within TENTHS tenths of a second
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The output is 1280x800; the X screen is larger, so that the pointer can leave the compositor's
# window.
output_width=1280 output_height=800
Xvfb -displayfd 3 -screen 0 1344x864x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
wait_for 100 test -s "$scratch/display" || { cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$scratch/display")

# The compositor, with a runtime folder of its own; its Xwayland serves the X11 drag source
# (at $x11_display, with the key $x11_authority where it wants one).
runtime=$scratch/runtime
mkdir -m 0700 "$runtime"
socket=bildheber-test
x11_authority=
start_weston() {
  # weston's desktop shell keeps its panel at the top of the output.
  shell_panel_height=32
  printf '[core]\nxwayland=true\n' >"$scratch/weston.ini"
  rm -f "$scratch/weston.log"
  XDG_RUNTIME_DIR=$runtime setsid weston --backend=x11-backend.so --width=$output_width \
    --height=$output_height --scale=$output_scale --socket=$socket --xwayland \
    --config="$scratch/weston.ini" --log="$scratch/weston.log" >/dev/null 2>&1 &
  compositor_group=$!
  wait_for 100 test -S "$runtime/$socket" && wait_for 50 grep -q 'xserver listening' "$scratch/weston.log" ||
    { echo "test-wayland: weston did not start" >&2; cat "$scratch/weston.log" >&2; exit 1; }
  x11_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$scratch/weston.log")
}
# A script for mutter and KWin to start: it writes their Xwayland's display to x11-display and
# waits, as they may end with it, until stop_compositor ends it (they start it in a process
# group of its own).
report_display="echo \$\$ >'$scratch/reporter.pid'
echo \"\$DISPLAY\" >'$scratch/x11-display.new' && mv '$scratch/x11-display.new' '$scratch/x11-display'
exec sleep 100000"
start_mutter() {
  # GNOME's compositor without GNOME Shell: no panel. It wants a session bus of its own, and tells
  # the program it starts where its Xwayland listens.
  shell_panel_height=0
  XDG_RUNTIME_DIR=$runtime MUTTER_DEBUG_DUMMY_MODE_SPECS=${output_width}x$output_height \
    MUTTER_DEBUG_DUMMY_MONITOR_SCALES=$output_scale \
    setsid dbus-run-session -- mutter --nested --wayland --wayland-display=$socket -- \
    sh -c "$report_display" \
    >"$scratch/mutter.log" 2>&1 &
  compositor_group=$!
  wait_for 150 test -S "$runtime/$socket" && wait_for 100 test -s "$scratch/x11-display" ||
    { echo "test-wayland: mutter did not start" >&2; cat "$scratch/mutter.log" >&2; exit 1; }
  x11_display=$(cat "$scratch/x11-display")
  x11_authority=$(ls "$runtime"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
}
start_kwin() {
  # KDE Plasma's compositor without Plasma's panel. Its program carries a file capability that a
  # container may refuse to start; a copy without it runs the same. It too wants a session bus,
  # and starts a script that says where its Xwayland listens.
  shell_panel_height=0
  [ -x "$scratch/kwin_wayland" ] || cp "$(command -v kwin_wayland)" "$scratch/kwin_wayland"
  printf '#!/bin/sh\n%s\n' "$report_display" >"$scratch/report-display.sh"
  chmod +x "$scratch/report-display.sh"
  XDG_RUNTIME_DIR=$runtime setsid dbus-run-session -- "$scratch/kwin_wayland" --x11-display "$DISPLAY" \
    --socket $socket --xwayland --width $output_width --height $output_height --scale $output_scale \
    "$scratch/report-display.sh" >"$scratch/kwin.log" 2>&1 &
  compositor_group=$!
  wait_for 150 test -S "$runtime/$socket" && wait_for 100 test -s "$scratch/x11-display" ||
    { echo "test-wayland: kwin did not start" >&2; cat "$scratch/kwin.log" >&2; exit 1; }
  x11_display=$(cat "$scratch/x11-display")
}
output_scale=1
"start_$compositor"
on_compositor() { env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=$socket "$@"; }
stage "$compositor runs on $DISPLAY, its Xwayland on $x11_display"

source tools/imghost/start.sh
start_image_host "$scratch/imghost" "$scratch/imghost.log"

# The window, as a copy in a folder of its own: its log and clipboard pictures land beside it.
app=$scratch/app
mkdir "$app" "$scratch/home" "$scratch/pictures"
cp build/app/bildheber "$app/"
cp samples/Fliesen.jpg samples/Leuchtturm.jpg samples/Sonnenuntergang.jpg "$scratch/pictures/"
# start_window TRACE: starts it with its Wayland trace in TRACE.
start_window() {
  on_compositor HOME="$scratch/home" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 LANG=C.UTF-8 \
    SSL_CERT_FILE="$scratch/imghost/localhost-cert.pem" BILDHEBER_SERVER="localhost:$image_host_port" \
    "$app/bildheber" >>"$scratch/app.out" 2>"$1" &
  app_pid=$!
  pids+=($app_pid)
}
trace=$scratch/wayland-trace.txt
start_window "$trace"

# Where a colour is on the screen: "x y width height" of its pixels, or a point inside the
# widest stretch of them.
find_colour() { xwd -root -silent | python3 tests/tools/find_colour.py "$@"; }
# xdotool reaches a nested compositor only once the pointer has entered its X window anew.
reenter() {
  xdotool mousemove 1320 850
  sleep 0.1
  xdotool mousemove "$@"
  sleep 0.2
}
gone() { ! find_colour "$1" >/dev/null; }
# drag FROM_X FROM_Y TO_X TO_Y: presses, moves onto the target within 0.6 s, hovers there for
# 2.5 s and releases.
drag() {
  reenter "$1" "$2"
  xdotool mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove $(($1 + ($3 - $1) * step / 6)) $(($2 + ($4 - $2) * step / 6))
    sleep 0.1
  done
  for step in 1 2 3 4 5; do
    xdotool mousemove $(($3 + step * 4)) "$4"
    sleep 0.5
  done
  xdotool mouseup 1
}

# a. The window on the compositor.
toplevel() { grep -q 'xdg_toplevel@[0-9]*\.set_title("Bildheber")' "$trace" &&
  grep -q 'xdg_surface@[0-9]*\.configure(' "$trace" && grep -q -- '-> wl_surface@[0-9]*\.attach(wl_buffer' "$trace"; }
if wait_for 150 toplevel && wait_for 50 find_colour ffff80 >/dev/null; then
  yellow=$(find_colour ffff80)
  pass "a. the window is an xdg-shell toplevel on $compositor, drawn by Qt's Wayland platform"
else
  fail "a. no Wayland toplevel \"Bildheber\" appeared on $compositor (trace: $(wc -l <"$trace") lines)"
  kill -0 "$app_pid" 2>/dev/null || echo "the window has ended: $(tail -3 "$trace")"
  xwd -root -silent >"$scratch/screen.xwd"
  exit 1
fi
read -r panel_x panel_y panel_width panel_height <<<"$yellow"
stage "the yellow drop panel shows at $panel_x,$panel_y, ${panel_width}x$panel_height"

# d. Its size on the output (its frame included, as it sets it), and whether all of it is seen.
geometry=$(sed -n 's/.*-> xdg_surface@[0-9]*\.set_window_geometry(\(-\?[0-9]*\), \(-\?[0-9]*\), \([0-9]*\), \([0-9]*\))/\3 \4/p' "$trace" | tail -1)
read -r window_width window_height <<<"$geometry"
usable_height=$((output_height - shell_panel_height))
numbers="window ${window_width}x$window_height with its frame; output ${output_width}x$output_height, ${output_width}x$usable_height below the compositor's panel; the drop panel's yellow shows ${panel_width}x$panel_height down to row $((panel_y + panel_height - 1))"
if [ "$window_width" -le $output_width ] && [ "$window_height" -le $usable_height ] &&
  [ $((panel_y + panel_height)) -lt $output_height ]; then
  pass "d. all of the window is on screen: $numbers"
else
  fail "d. the window does not fit on screen: $numbers"
fi

# b. A picture from the Wayland clipboard, captured by a click on the picture area (Image1).
python3 - "$scratch/clip.png" <<'EOF'
import struct, sys, zlib
width, height = 64, 48
rows = b"".join(b"\0" + b"".join(bytes((x * 4, y * 5, 128)) for x in range(width))
                for y in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
EOF
wayland_source=(XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland)
# copier NAME OPTION ARGUMENT: starts the other program with --copy-text or --copy-picture and
# clicks on its window, which puts ARGUMENT on the clipboard; true once it says it has. The
# program stays, serving the clipboard; its report is $scratch/NAME.out.
copier() {
  env "${wayland_source[@]}" build/tests/bildheber-drag-source "$2" "$3" >"$scratch/$1.out" 2>"$scratch/$1.err" &
  copier_pid=$!
  pids+=("$copier_pid")
  wait_for 50 grep -q ready "$scratch/$1.out" && wait_for 30 find_colour ff00ff >/dev/null || return 1
  read -r copier_x copier_y <<<"$(find_colour ff00ff --inside)"
  reenter "$copier_x" "$copier_y"
  xdotool click 1
  wait_for 30 grep -q copied "$scratch/$1.out"
}
# The picture goes to the clipboard with wl-copy where the compositor lets it: mutter gives
# wl-copy's hidden surface no keyboard focus, so there the other program copies it when clicked.
on_compositor wl-copy --foreground --type image/png <"$scratch/clip.png" &
wl_copy_pid=$!
pids+=("$wl_copy_pid")
offers_png() { on_compositor wl-paste --list-types | grep -qx image/png; }
copied_by=wl-copy
if ! wait_for 30 offers_png; then
  kill "$wl_copy_pid" 2>/dev/null || true
  copier picture-copier --copy-picture "$scratch/clip.png" || true
  copied_by="a click into another program"
fi
read -r click_x click_y <<<"$(find_colour ffff80 --inside)"
reenter "$click_x" "$click_y"
xdotool click 1
if wait_for 50 test -s "$app/bildheber_tmp.jpg" && wait_for 20 grep -qx bildheber_tmp.jpg "$app/bildheber_window.lock"; then
  pass "b. a click on the picture area wrote bildheber_tmp.jpg from the clipboard ($copied_by) and claims it"
else
  fail "b. no picture captured from the Wayland clipboard ($copied_by): $(ls "$app")"
fi
if [ -n "${copier_pid:-}" ]; then
  kill "$copier_pid" 2>/dev/null || true
  wait_for 20 gone ff00ff || true
fi
stage "clipboard captured"

# c. Drops on the yellow panel from drag sources started after the window.
# The drops the window has read and finished so far, and whether there are more than $1 now.
drops_finished() { grep -c -- '-> wl_data_offer@[0-9]*\.finish()' "$trace" || true; }
finished_since() { [ "$(drops_finished)" -gt "$1" ]; }
# drop_from NAME PICTURE SOURCE-ENVIRONMENT... [-- SOURCE-OPTION...]: starts the drag source,
# drags PICTURE from it onto the panel and leaves the source's report in $scratch/NAME.out.
drop_from() {
  local name=$1 picture=$2 source_pid
  shift 2
  local environment=() options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do environment+=("$1"); shift; done
  [ $# -gt 0 ] && shift && options=("$@")
  env "${environment[@]}" build/tests/bildheber-drag-source "${options[@]}" \
    "$scratch/pictures/$picture" >"$scratch/$name.out" 2>"$scratch/$name.err" &
  source_pid=$!
  pids+=("$source_pid")
  wait_for 100 grep -q ready "$scratch/$name.out" && wait_for 50 find_colour ff00ff >/dev/null || {
    echo "the drag source $name did not show: $(cat "$scratch/$name.err")"
    return 0
  }
  read -r from_x from_y <<<"$(find_colour ff00ff --inside)"
  read -r to_x to_y <<<"$(find_colour ffff80 --inside)"
  local finished_before
  finished_before=$(drops_finished)
  drag "$from_x" "$from_y" "$to_x" "$to_y"
  wait_for 30 grep -q 'drag ended' "$scratch/$name.out" || true
  # Qt's X11 source says the drag ended as soon as it has sent the drop; the files are asked
  # for only then, so the source stays until the window has read them.
  wait_for 30 finished_since "$finished_before" || true
  kill "$source_pid" 2>/dev/null || true
  wait "$source_pid" 2>/dev/null || true
  wait_for 20 gone ff00ff || true
}
enters_before=$(grep -c 'wl_data_device@[0-9]*\.enter(' "$trace" || true)
drop_from wayland Fliesen.jpg "${wayland_source[@]}"
drop_from late Leuchtturm.jpg "${wayland_source[@]}" -- --late 2500
enters_before_x11=$(grep -c 'wl_data_device@[0-9]*\.enter(' "$trace" || true)
drop_from x11 Sonnenuntergang.jpg XDG_RUNTIME_DIR="$runtime" DISPLAY="$x11_display" XAUTHORITY="$x11_authority" \
  QT_QPA_PLATFORM=xcb
x11_enters=$(($(grep -c 'wl_data_device@[0-9]*\.enter(' "$trace" || true) - enters_before_x11))
stage "three drags made ($((enters_before_x11 - enters_before)) Wayland ones entered the window, $x11_enters X11 ones)"

# e. "Hochladen" (Buttonsend at 7,18 of the window's top panel, 138x41; the drop panel, inside its
# one-pixel bevel, begins 249 pixels below that top panel).
log=$app/bildheber_log.txt
# The window's clipboard offers so far, and whether there are more than $1 now.
selections() { grep -c -- '-> wl_data_device@[0-9]*\.set_selection(' "$trace" || true; }
offered_since() { [ "$(selections)" -gt "$1" ]; }
selections_before=$(selections)
reenter $((panel_x - 1 + 7 + 69)) $((panel_y - 1 - 249 + 18 + 20))
xdotool click 1
uploaded() { grep -c ': Upload File ' "$log" 2>/dev/null || true; }
codes_on_clipboard() { on_compositor timeout 1 wl-paste --no-newline 2>/dev/null | grep -c '^\[URL=https://localhost:'; }
# The codes go to the clipboard after the last upload. wl-paste takes the keyboard focus for a
# moment (and weston does not hand it back), so the clipboard is read only once the window has
# offered it: read during the run, the window would end it without the focus and rightly wait.
wait_for 200 offered_since "$selections_before" || true
stage "$(uploaded) pictures uploaded"
was_uploaded() { grep -q ": Upload File .*$1" "$log"; }
queued_by_drop() {  # queued_by_drop CHECK WHENCE PICTURE SOURCE
  if was_uploaded "$3"; then
    pass "$1 a drop $2 was queued and uploaded ($3)"
  else
    fail "$1 a drop $2 was not queued ($3; the source says: $(tail -1 "$scratch/$4.out"))"
  fi
}
queued_by_drop c1. "from a Wayland program" Fliesen.jpg wayland
queued_by_drop c2. "from a program whose files are ready only 2.5 s into the drag" Leuchtturm.jpg late
if was_uploaded Sonnenuntergang.jpg; then
  pass "c3. a drop from an X11 program on Xwayland was queued and uploaded"
elif [ "$compositor" = weston ] && [ "$x11_enters" -eq 0 ] &&
  grep -q 'XdndSelection owner' "$scratch/weston.log"; then
  skip "c3. weston's Xwayland took the X11 program's drag (its log: XdndSelection owner) but handed no drag to Wayland windows"
else
  fail "c3. a drag from an X11 program entered the window $x11_enters times but nothing was queued"
fi
if was_uploaded bildheber_tmp.jpg; then
  pass "b2. the clipboard picture was queued and uploaded"
else
  fail "b2. the clipboard picture was not uploaded"
fi
code_count=$(codes_on_clipboard || true)
if [ "$(uploaded)" -gt 0 ] && [ "$code_count" -eq "$(uploaded)" ]; then
  pass "e. the forum codes of all $code_count uploads are on the Wayland clipboard"
else
  fail "e. $code_count forum codes on the Wayland clipboard after $(uploaded) uploads"
fi

# f. A run that ends while another Wayland program has the keyboard focus. mutter and KWin ignore
# a clipboard request from a window without it (weston would take it), so the window must leave
# the clipboard alone then, and copy the codes once it is clicked. The image host, started anew
# on its port, answers after 3 s: time to click into the other program's window meanwhile.
kill "$image_host_pid"
wait "$image_host_pid" 2>/dev/null || true
start_image_host "$scratch/imghost" "$scratch/imghost-slow.log" --listen "127.0.0.1:$image_host_port" \
  --reply-delay 3
uploads_before=$(uploaded)
drop_from again Leuchtturm.jpg "${wayland_source[@]}"
marker="Bildheber test marker $RANDOM"
clipboard_text() { on_compositor timeout 1 wl-paste --no-newline 2>/dev/null; }
# What the window heard of the focus and did with the clipboard, for a failure's report.
focus_trace() {
  grep -o -e 'wl_keyboard@[0-9]*\.\(enter\|leave\)([0-9]*, wl_surface@[0-9]*' \
    -e '-> wl_data_device@[0-9]*\.set_selection([^)]*)' "$trace" | tail -6 | sed '/wl_keyboard/s/$/)/' | paste -sd ' '
}
selections_before=$(selections)
reenter $((panel_x - 1 + 7 + 69)) $((panel_y - 1 - 249 + 18 + 20))
xdotool click 1
# The other program: a magenta window that takes the focus when clicked and puts a text of its
# own on the clipboard then, as a user copying in a browser meanwhile would.
other_clicked=no
copier other --copy-text "$marker" && other_clicked=yes
ended_before_click=$([ "$(uploaded)" -gt "$uploads_before" ] && echo yes || echo no)
stage "clicked into another program's window during the upload"
run_logged() { [ "$(uploaded)" -gt "$uploads_before" ]; }
wait_for 150 run_logged || true
sleep 1  # the run ends right after the last log entry
last_focus_event=$(grep -o 'wl_keyboard@[0-9]*\.\(enter\|leave\)(' "$trace" | tail -1 | sed 's/.*\.\(.*\)(/\1/')
uploads_in_run=$(($(uploaded) - uploads_before))
selections_unfocused=$(($(selections) - selections_before))
held=$(clipboard_text || true)
stage "the run ended ($uploads_in_run uploaded, $selections_unfocused clipboard offers)"
if [ "$other_clicked" = no ]; then
  fail "f1. the other program's window did not show: $(cat "$scratch/other.err")"
elif [ "$ended_before_click" = yes ]; then
  fail "f1. the upload ended before the click into the other program's window (too slow a machine?)"
elif [ "$last_focus_event" != leave ]; then
  fail "f1. the window still had the keyboard focus when the run ended (trace: $(focus_trace))"
elif [ "$uploads_in_run" -ne 1 ]; then
  fail "f1. $uploads_in_run uploads in the run while another program had the focus (the drop: $(tail -1 "$scratch/again.out"))"
elif [ "$held" = "$marker" ] && [ "$selections_unfocused" -eq 0 ]; then
  pass "f1. a run that ended while another program had the focus left the clipboard alone"
else
  fail "f1. the clipboard holds \"$(head -c 80 <<<"$held")\" and the window offered it $selections_unfocused times after losing the focus (trace: $(focus_trace))"
fi
# A click on the window's status line (Label1, 168,31 of the top panel, 13 high), where the other
# program's window does not cover it.
read -r other_left other_top other_width other_height <<<"$(find_colour ff00ff || echo -1 -1 0 0)"
status_y=$((panel_y - 1 - 249 + 31 + 6))
covered() {  # covered X Y: whether X,Y is on the other program's window or 10 pixels around it
  [ "$1" -ge $((other_left - 10)) ] && [ "$1" -lt $((other_left + other_width + 10)) ] &&
    [ "$2" -ge $((other_top - 10)) ] && [ "$2" -lt $((other_top + other_height + 10)) ]
}
for status_x in $((panel_x - 1 + 300)) $((panel_x - 1 + 700)) $((panel_x - 1 + 1100)); do
  covered "$status_x" "$status_y" || break
done
selections_before=$(selections)
reenter "$status_x" "$status_y"
xdotool click 1
wait_for 50 offered_since "$selections_before" || true
code_count=$(codes_on_clipboard || true)
stage "clicked on the window's status line"
if [ "$code_count" -gt 0 ] && [ "$code_count" -eq "$(uploaded)" ]; then
  pass "f2. a click on the window then put the forum codes of all $code_count uploads on the clipboard"
else
  fail "f2. $code_count forum codes on the clipboard after a click on the window, $(uploaded) uploads (trace: $(focus_trace))"
fi

# g. Whether the codes outlive the window where no clipboard manager runs: reported, not
# checked, as that is the compositor's choice.
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
sleep 0.5
echo "INFO g. once the window has ended, $compositor's clipboard holds $(codes_on_clipboard || true) forum codes"

# h. On an output of scale 2 (a 2560x1600 screen at 200 %) the window draws its pictures and
# texts at that scale, sharp, rather than being upscaled by the compositor as an X11 window is.
stop_compositor
output_scale=2 socket=bildheber-test-2
"start_$compositor"
trace=$scratch/wayland-trace-scale-2.txt
start_window "$trace"
drawn_at_scale_2() { grep -q -- '-> wl_surface@[0-9]*\.set_buffer_scale(2)' "$trace" && toplevel; }
if wait_for 150 drawn_at_scale_2; then
  pass "h. on an output of scale 2 the window draws at scale 2 (wl_surface.set_buffer_scale(2))"
else
  fail "h. on an output of scale 2 the window does not draw at scale 2 ($(grep -o 'set_buffer_scale([0-9]*)' "$trace" | sort | uniq -c | paste -sd ' '))"
fi
stage "done"
if [ "$failures" -gt 0 ]; then
  echo "test-wayland: $failures check(s) failed"
  exit 1
fi
echo "test-wayland: all checks passed"
