#!/bin/sh
# Runs a test program under a display: the current one, or a private Xvfb (Mesa's software
# OpenGL) when there is none, as on build machines.
if [ -n "$DISPLAY" ]; then
  exec "$@"
fi
# A server number of our own: `xvfb-run -a` races when several start at once (ctest -j, test
# discovery during a parallel build), and two runs then share or lose a server. Process ids are
# unique among running processes, and a lock file left by a server still running is skipped.
n=$(( ($$ % 20000) + 200 ))
while [ -e "/tmp/.X${n}-lock" ]; do n=$((n + 1)); done
exec xvfb-run -n "$n" -s "-screen 0 1280x1280x24" "$@"
