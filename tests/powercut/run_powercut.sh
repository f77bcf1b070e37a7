#!/usr/bin/env bash
# The power-cut test (`make powercut`): ext4 and xfs file systems in sparse
# images on loop devices, a few lanes of each, every lane a file system of
# its own with rvquil, the door's reports and the bases on it. Each lane
# (powercut_lane) cuts its file system again and again with the going-down
# ioctl and no log flush, at random instants during posting runs and setup's
# save or in the seconds after them, mounts it again, runs the next run of
# each node and judges what became of every report and base. At the end the
# counts of all lanes are printed per file system and installation.
#
#   run_powercut.sh BUILD_DIR
#
# Needs root and loop devices; without them it says so in one line and
# fails, unless RVQ_POWERCUT=skip is set. Then it installs the packages it
# lacks (.ci/install-packages powercut).
#
# Mount options, chosen so that the disk lags memory in the worst order a
# default mount allows too: ext4 with commit=1 writes a rename or an erase
# to its journal within a second, while the data of a file waits for the
# write-back of dirty pages (about 30 seconds); xfs with wsync writes every
# change of a directory at once, its data waits just as long. A report whose
# erase reaches the disk before its message shows as lost in most cuts after
# a run, instead of in the few seconds a default mount exposes it.
#
# Each lane mounts in a mount namespace of its own, so nothing it mounts is
# seen outside or outlives it; the images and the lanes' logs are in a
# scratch directory under /tmp, removed at the end with the loop devices
# (RVQ_POWERCUT_KEEP=1 keeps the directory). Settings:
#   RVQ_POWERCUT_SEED     the seed (printed; each lane adds its number)
#   RVQ_POWERCUT_LANES    lanes per file system (3)
#   RVQ_POWERCUT_SECONDS  how long each lane goes on cutting (420)
#   RVQ_POWERCUT_WINDOW   the latest cut after a run's start, in ms (35000)
set -uo pipefail

say() { echo "powercut: $*"; }

not_run() {
  if [ "${RVQ_POWERCUT:-}" = skip ]; then
    say "skipped: $1 (RVQ_POWERCUT=skip)"
    exit 0
  fi
  say "not run: $1"
  exit 1
}

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || not_run "needs root (loop devices, mounts, the going-down ioctl)"
[ -c /dev/loop-control ] || not_run "needs loop devices (/dev/loop-control)"
bash "$(dirname "$0")/../../.ci/install-packages" powercut || exit 1
for tool in mkfs.ext4 mkfs.xfs losetup unshare timeout tmux; do
  command -v "$tool" >/dev/null || not_run "needs $tool (packages e2fsprogs xfsprogs util-linux tmux)"
done
build=$(cd "$1" && pwd) || exit 1
for program in powercut_lane rvquil rvqmsg; do
  [ -x "$build/bin/$program" ] || { say "$build/bin/$program is not built"; exit 1; }
done

seed=${RVQ_POWERCUT_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
lanes=${RVQ_POWERCUT_LANES:-3}
seconds=${RVQ_POWERCUT_SECONDS:-420}
window=${RVQ_POWERCUT_WINDOW:-35000}
readonly cap=$((seconds + 120))  # one lane, mkfs to unmount

scratch=$(mktemp -d /tmp/rvqp.XXXXXX) || exit 1
devices=() pids=()
cleanup() {
  local d p
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  # A lane stopped in a cut leaves setup's terminal server behind.
  for p in "$scratch"/*/out/setup/tmux.sock; do
    [ -S "$p" ] && tmux -S "$p" kill-server 2>/dev/null
  done
  for d in "${devices[@]}"; do losetup -d "$d" 2>/dev/null; done
  if [ -z "${RVQ_POWERCUT_KEEP:-}" ]; then rm -rf "$scratch"; else say "kept $scratch"; fi
}
trap cleanup EXIT
trap 'say "stopped"; exit 1' TERM INT

start=$(date +%s)
say "seed $seed (RVQ_POWERCUT_SEED=$seed replays it), $lanes lanes per file system," \
  "$seconds s of cuts each, cuts up to $((window / 1000)) s after a run's start"

# One image, loop device and file system per lane.
labels=() options=() types=()
for type in ext4 xfs; do
  for lane in $(seq "$lanes"); do
    label="$type-$lane"
    image="$scratch/$label.img"
    truncate -s 1G "$image" || exit 1
    device=$(losetup --find --show "$image") || not_run "needs loop devices (losetup found none free)"
    devices+=("$device")
    case $type in
      ext4) mkfs.ext4 -q -F -b 4096 "$device" && option=commit=1 ;;
      xfs) mkfs.xfs -q -f "$device" && option=wsync ;;
    esac || { say "mkfs.$type on $device failed"; exit 1; }
    mkdir -p "$scratch/$label/mount" "$scratch/$label/out"
    labels+=("$label") options+=("$option") types+=("$type")
  done
done

for i in "${!labels[@]}"; do
  label=${labels[$i]}
  timeout --kill-after=10 "$cap" unshare --mount --propagation private -- \
    "$build/bin/powercut_lane" --label "$label" --type "${types[$i]}" --device "${devices[$i]}" \
    --options "${options[$i]}" --mount "$scratch/$label/mount" --scratch "$scratch/$label/out" \
    --bin "$build/bin" --seed $((seed + i)) --seconds "$seconds" --window-ms "$window" \
    --results "$scratch/results.txt" >"$scratch/$label.log" 2>&1 &
  pids+=($!)
done
failed_lanes=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}"
  rc=$?
  pids[i]=""
  cat "$scratch/${labels[$i]}.log"
  case $rc in
    0 | 1) ;;
    124 | 137) say "${labels[$i]} stopped at the cap of $cap s"; failed_lanes=$((failed_lanes + 1)) ;;
    *) say "${labels[$i]} could not run (status $rc)"; failed_lanes=$((failed_lanes + 1)) ;;
  esac
done

# The counts of all lanes, per file system and installation; a row fails
# with any report lost or doubled or any damage.
[ -f "$scratch/results.txt" ] || touch "$scratch/results.txt"
say "counts of all lanes (kept: a report still a file and no message; left: posted" \
  "once and still a file under a backup or claim name; setup: RVQUIL.DAT old or new)"
awk -F'|' '
  {
    split($1, fs, "-"); key = fs[1] "|" $2
    if (!(key in seen)) { seen[key] = 1; order[++rows] = key }
    n = split($3, pairs, " ")
    for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); sum[key, kv[1]] += kv[2] }
  }
  END {
    printf "powercut: %-5s %-14s %6s %6s %8s %8s %s\n", "fs", "installation", "cuts", "lost", "doubled", "damaged", "other"
    passed = 0; failed = 0
    for (r = 1; r <= rows; r++) {
      key = order[r]; split(key, part, "|")
      other = (part[2] == "setup save") ? sprintf("old %d, new %d", sum[key, "old"], sum[key, "new"]) \
                                        : sprintf("kept %d, left %d", sum[key, "kept"], sum[key, "left"])
      bad = sum[key, "lost"] + sum[key, "doubled"] + sum[key, "damaged"]
      printf "powercut: %-5s %-14s %6d %6d %8d %8d %s\n", part[1], part[2], sum[key, "cuts"], sum[key, "lost"], sum[key, "doubled"], sum[key, "damaged"], other
      if (bad > 0) failed++; else passed++
    }
    print passed " " failed > "/dev/stderr"
  }' <(sort -s -t"|" -k1,1 "$scratch/results.txt") 2>"$scratch/verdict.txt"
read -r passed failed <"$scratch/verdict.txt"
failed=$((${failed:-0} + failed_lanes))
say "the whole test took $(($(date +%s) - start)) s"
say "${passed:-0} passed, $failed failed"
[ "$failed" -eq 0 ]
