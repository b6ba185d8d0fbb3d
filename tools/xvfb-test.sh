#!/usr/bin/env bash
# Runs a command with its own Xvfb server (the screen the GL tests expect), so that several GL
# test processes run side by side without sharing a display, its focus or its windows.
# The server picks a free display number itself (-displayfd), which xvfb-run -a cannot do
# safely when many start at once.
set -uo pipefail
dir="$(mktemp -d)"
# -terminate: the server also ends when its one client goes, should this script be killed.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -terminate 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
for _ in $(seq 1 300); do
    if [ -s "$dir/display" ]; then break; fi
    if ! kill -0 "$server" 2>/dev/null; then break; fi
    sleep 0.1
done
number="$(head -n 1 "$dir/display" 2>/dev/null)"
if [ -z "$number" ]; then
    echo "xvfb-test: the X server did not start" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$number"
"$@"
status=$?
exit "$status"
