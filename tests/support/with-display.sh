#!/usr/bin/env bash
# Runs a command with DISPLAY set: the caller's display if there is one, otherwise a private
# Xvfb whose window-manager atoms exist before the framework starts (a bare Xvfb has none, and
# the framework only looks up atoms that already exist).
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

# -displayfd: the server picks a free display number itself and writes it to the descriptor, so
# several runs at once never race for the same number.
# -noreset: by default the server resets whenever its last client leaves, and every atom
# created below would go with it.
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX 3>"$numfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true; rm -f "$numfile"' EXIT
for _ in $(seq 200); do [ -s "$numfile" ] && break; sleep 0.05; done
[ -s "$numfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$numfile" | tr -d '[:space:]')"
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
