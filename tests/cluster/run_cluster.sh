#!/usr/bin/env bash
# The cluster test (`make cluster`): two machines, A and B, sharing one
# GlusterFS volume, each through a FUSE mount of its own, with their
# programs and reports on local disk. Starts glusterd, makes a single-brick
# volume with the settings that make the two mounts coherent, mounts it
# twice and runs the cases of tests/cluster (cluster_tests) on it; then
# tears everything down, also on a failure or at the time cap.
#
#   run_cluster.sh BUILD_DIR [arguments for cluster_tests]
#
# Needs root and /dev/fuse; without them it says so in one line and fails,
# unless RVQ_CLUSTER=skip is set. Then it installs the packages it lacks
# (.ci/install-packages cluster).
#
# Everything runs in network, mount and process namespaces of its own: the
# server's address exists only on the loopback device of that network
# namespace, and no traffic leaves it. glusterd's state, log and run
# directories are bound into a scratch directory (/tmp/rvqc.*, a short path,
# as the base paths of a configuration must be), where the brick and the two
# mount points are too, so nothing outside it is written. When the
# namespaces end, whatever they held is gone, mounts and processes alike.
# RVQ_CLUSTER_KEEP=1 keeps the scratch directory and the cases' directories
# on the volume (in server/brick; the logs in server/log) for a look after a
# failure.
set -uo pipefail

readonly CAP_SECONDS=1200   # the whole test, setup and teardown included
readonly ADDRESS=10.77.0.1  # the server, on the namespace's own loopback only
readonly VOLUME=rvq

say() { echo "cluster: $*"; }

# ---- Outside: checks, the namespaces, the time cap, the scratch directory.

outside() {
  local build=$1
  shift
  not_run() {
    say "not run: $1"
    [ "${RVQ_CLUSTER:-}" = skip ] && exit 0
    exit 1
  }
  [ "$(id -u)" -eq 0 ] || not_run "needs root (network and mount namespaces, FUSE mounts)"
  [ -c /dev/fuse ] || not_run "needs /dev/fuse"
  bash "$(dirname "$0")/../../.ci/install-packages" cluster || exit 1
  local tool
  for tool in glusterd gluster glusterfs unshare ip mountpoint timeout; do
    command -v "$tool" >/dev/null ||
      not_run "needs $tool (packages glusterfs-server glusterfs-client iproute2)"
  done
  build=$(cd "$build" && pwd) || exit 1
  [ -x "$build/bin/cluster_tests" ] || { say "$build/bin/cluster_tests is not built"; exit 1; }

  local scratch start rc
  scratch=$(mktemp -d /tmp/rvqc.XXXXXX) || exit 1
  start=$(date +%s)
  # unshare's parent ignores TERM; at the cap timeout sends TERM to the
  # group (the inside tears down) and KILL to unshare 10 s later, whose
  # death kills the inside (--kill-child) and with it the namespaces.
  timeout --kill-after=10 $((CAP_SECONDS - 15)) \
    unshare --net --mount --pid --fork --kill-child --mount-proc --propagation private \
    -- bash "$0" --inside "$scratch" "$build" "$(readlink /proc/self/ns/net)" "$@"
  rc=$?
  case $rc in
    124 | 137) say "stopped at the time cap of $CAP_SECONDS s" ;;
  esac
  # The namespaces are gone with their last process: nothing of the test
  # can be mounted or running now. Check the mounts all the same.
  if grep -q " $scratch" /proc/mounts; then
    say "still mounted under $scratch:"
    grep " $scratch" /proc/mounts
    rc=1
  elif [ -z "${RVQ_CLUSTER_KEEP:-}" ]; then
    rm -rf "$scratch"
  fi
  say "the whole test took $(($(date +%s) - start)) s"
  exit $rc
}

# ---- Inside the namespaces (process 1 of its process namespace).

glusterd_pid=""
tests_pid=""
mounted=()

# Stops one process this script started: TERM, then KILL after 5 s.
stop_pid() {
  local pid=$1 _
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
}

teardown() {
  trap - EXIT TERM INT
  local t0=$SECONDS m f
  stop_pid "$tests_pid"
  for m in "${mounted[@]}"; do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
  for f in "$scratch"/server/mount-*.pid; do
    [ -f "$f" ] && stop_pid "$(cat "$f")"
  done
  if [ -n "$glusterd_pid" ] && kill -0 "$glusterd_pid" 2>/dev/null; then
    timeout 30 gluster --mode=script volume stop "$VOLUME" force >/dev/null 2>&1
  fi
  for f in /run/gluster/vols/"$VOLUME"/*.pid; do
    [ -f "$f" ] && stop_pid "$(cat "$f")"
  done
  stop_pid "$glusterd_pid"
  # Anything still here goes with this process; name it as a fault.
  local left="" p command
  for p in /proc/[0-9]*; do
    p=${p#/proc/}
    [ "$p" = $$ ] && continue
    command=$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | cut -c1-60)
    [ -n "$command" ] && left="$left $p:$command"  # zombies have none
  done
  if [ -n "$left" ]; then
    say "still running at teardown (ended with the namespace):$left"
    status=1
  fi
  say "teardown took $((SECONDS - t0)) s"
  exit "${status:-1}"
}

# Waits up to 10 s for a command to succeed.
wait_for() {
  local _
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

gluster_cli() { timeout 60 gluster --mode=script "$@"; }

# One brick: a replica of two is correct too, but its locks crawl. The two
# volume options make it coherent between the mounts (see README.md).
make_volume() {
  gluster_cli volume create "$VOLUME" "$ADDRESS:$scratch/server/brick" force &&
    gluster_cli volume set "$VOLUME" performance.quick-read off &&
    gluster_cli volume set "$VOLUME" performance.stat-prefetch off &&
    gluster_cli volume start "$VOLUME"
}

inside() {
  scratch=$1
  local build=$2 outer_net=$3
  shift 3
  status=1
  trap teardown EXIT
  trap 'say "stopped"; exit 1' TERM INT
  # Never start a server in any but a network namespace of our own.
  if [ "$(readlink /proc/self/ns/net)" = "$outer_net" ] || [ $$ -ne 1 ]; then
    say "not inside namespaces of its own: nothing started"
    exit 1
  fi
  local t0=$SECONDS m
  ip link set lo up && ip addr add "$ADDRESS/32" dev lo || exit 1

  # glusterd's directories and the two mount points, in the scratch directory.
  mkdir -p "$scratch"/server/{lib,log,run,brick} "$scratch"/{tmp,a,b} &&
    mount --bind "$scratch/server/lib" /var/lib/glusterd &&
    mount --bind "$scratch/server/log" /var/log/glusterfs &&
    mount --bind "$scratch/server/run" /run && mkdir -p /run/gluster || exit 1

  glusterd -N --log-file="$scratch/server/log/glusterd.log" &
  glusterd_pid=$!
  wait_for gluster --mode=script volume list || { say "glusterd did not answer"; exit 1; }
  make_volume >/dev/null || { say "the volume was not made"; exit 1; }
  for m in a b; do
    glusterfs --process-name fuse --volfile-server="$ADDRESS" --volfile-id="$VOLUME" \
      --direct-io-mode=enable --attribute-timeout=0 \
      --log-file="$scratch/server/log/mount-$m.log" --pid-file="$scratch/server/mount-$m.pid" \
      "$scratch/$m" || { say "machine $m did not mount the volume"; exit 1; }
    mounted+=("$scratch/$m")
    wait_for mountpoint -q "$scratch/$m" || { say "$scratch/$m is not mounted"; exit 1; }
  done
  say "volume and two mounts ready in $((SECONDS - t0)) s"

  t0=$SECONDS
  # In the background, so that a TERM at the cap is handled at once.
  RVQ_CLUSTER_MOUNT_A="$scratch/a" RVQ_CLUSTER_MOUNT_B="$scratch/b" TMPDIR="$scratch/tmp" \
    "$build/bin/cluster_tests" "$@" &
  tests_pid=$!
  wait "$tests_pid"
  status=$?
  tests_pid=""
  say "cases took $((SECONDS - t0)) s"
  exit "$status"
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
else
  [ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [arguments for cluster_tests]" >&2; exit 2; }
  outside "$@"
fi
