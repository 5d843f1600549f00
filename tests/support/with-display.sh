#!/usr/bin/env bash
# Runs a command with DISPLAY set: the caller's display if there is one, otherwise a private
# Xvfb whose window-manager atoms exist before the framework starts (a bare Xvfb has none, and
# the framework only looks up atoms that already exist).
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

for atom in WM_PROTOCOLS WM_DELETE_WINDOW WM_TAKE_FOCUS WM_STATE WM_CHANGE_STATE _NET_WM_PING \
            _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_WM_STATE_MAXIMIZED_VERT \
            _NET_WM_STATE_MAXIMIZED_HORZ _NET_WM_NAME _NET_WM_ICON _NET_WM_PID _NET_WM_WINDOW_TYPE \
            _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_DIALOG _NET_WM_WINDOW_TYPE_DOCK \
            _NET_WM_WINDOW_TYPE_UTILITY _NET_WM_WINDOW_TYPE_MENU _NET_WM_WINDOW_TYPE_POPUP_MENU \
            _NET_WM_WINDOW_TYPE_TOOLTIP _NET_WM_WINDOW_TYPE_COMBO _NET_WM_WINDOW_OPACITY \
            _NET_WM_USER_TIME _NET_FRAME_EXTENTS _NET_ACTIVE_WINDOW _NET_SUPPORTED \
            _MOTIF_WM_HINTS _XEMBED _XEMBED_INFO UTF8_STRING CLIPBOARD TARGETS XdndAware XdndEnter \
            XdndLeave XdndPosition XdndStatus XdndDrop XdndFinished XdndSelection XdndTypeList \
            XdndActionList XdndActionDescription XdndActionCopy XdndActionPrivate; do
    xprop -root -f "QUILLON_ATOM_$atom" 32a -set "QUILLON_ATOM_$atom" "$atom" >/dev/null 2>&1 || true
done

"$@"
