#!/bin/sh
# Runs a test program under a display: the current one, or a private Xvfb (Mesa's software
# OpenGL) when there is none, as on build machines.
if [ -n "$DISPLAY" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1280x24" "$@"
