#!/bin/sh
# in_xvfb.sh WxHxDEPTH COMMAND...: runs COMMAND in a virtual X display of
# its own. Xvfb picks a free display number itself (-displayfd) and says it
# once it accepts connections, so runs in parallel never race for a number.
size=$1
shift
fifo=$(mktemp -u)
mkfifo "$fifo" || exit 1
Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo"
rm -f "$fifo"
if [ -z "$number" ]; then
  echo "in_xvfb.sh: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
rc=$?
kill "$xvfb"
wait "$xvfb" 2>/dev/null
exit $rc
