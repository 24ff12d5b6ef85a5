#!/bin/sh
# Runs a test program (the arguments) in a private network namespace with
# only the loopback up, so that nothing it sends (LAN broadcasts, a chat
# server's port) leaves or reaches the machine's network. A plain namespace
# comes first: a user namespace maps only root, and a server that gives up
# root for "nobody" cannot start in one. Where no namespace can be made the
# program runs as it is (the tools then send to 127.0.0.1 only).
up='ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null'
if command -v unshare >/dev/null 2>&1; then
  for how in "--net" "--net --map-root-user"; do
    # shellcheck disable=SC2086
    if unshare $how sh -c "$up" >/dev/null 2>&1; then
      # shellcheck disable=SC2086
      exec unshare $how sh -c "($up) && exec \"\$@\"" sh "$@"
    fi
  done
fi
exec "$@"
