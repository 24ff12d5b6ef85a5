#!/bin/sh
# Runs the two-installs LAN test (the test program and its filter are the
# arguments) in a private network namespace with only the loopback up, so
# that no broadcast leaves the machine; where no namespace can be made it
# runs as it is (the tools then send to 127.0.0.1 only).
if command -v unshare >/dev/null 2>&1 &&
   unshare --net --map-root-user sh -c 'ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null' >/dev/null 2>&1; then
  exec unshare --net --map-root-user sh -c '(ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null) && exec "$@"' sh "$@"
fi
exec "$@"
