#!/usr/bin/env bash
# `make demo`: lays out an example installation under <build>/demo, runs one
# posting run for node 1 without a terminal, and shows the log and what was
# posted.
#
#   <build>/demo/rvquil/      the program directory: rvquil, RVQUIL.DAT, RVQUIL.LOG
#   <build>/demo/door/        where the door leaves RECEIPT.1 and LASTCHG.1
#   <build>/demo/mail/users/  JAM base USERS for receipts to callers
#   <build>/demo/mail/sysop/  Squish base SYSOP for charge summaries to the sysop
#
# The paths in RVQUIL.DAT are relative, so the run starts in <build>/demo.
set -euo pipefail

build="$(cd "${1:?usage: run_demo.sh <build directory>}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
demo="$build/demo"

rm -rf "$demo"
mkdir -p "$demo/rvquil" "$demo/door" "$demo/mail/users" "$demo/mail/sysop"
cp "$build/bin/rvquil" "$demo/rvquil/"

# The reports, as the door writes them: DOS text with CR LF line ends.
for report in RECEIPT.1 LASTCHG.1; do
  sed 's/$/\r/' "$here/$report" > "$demo/door/$report"
done

# RVQUIL.DAT: the one 301-byte record. A text field is a length byte and
# room for `max` characters, zero behind the text.
text_field() {  # max text
  local max=$1 text=$2
  printf "\\$(printf '%03o' "${#text}")%s" "$text"
  head -c $((max - ${#text})) /dev/zero
}
type_byte() { printf "\\$(printf '%03o' "$1")"; }
{
  text_field 79 'DOOR\'         # ReportPath (ends in a backslash)
  text_field 79 'MAIL\USERS'    # UserBasePath
  type_byte 1                   # UserBaseType: JAM
  text_field 8 'USERS'          # UserBaseFile
  text_field 79 'MAIL\SYSOP'    # SysopBasePath
  type_byte 2                   # SysopBaseType: Squish
  text_field 8 'SYSOP'          # SysopBaseFile
  text_field 40 'Alex Raven'    # SysopName
} > "$demo/rvquil/RVQUIL.DAT"
size=$(wc -c < "$demo/rvquil/RVQUIL.DAT")
[ "$size" -eq 301 ] || { echo "RVQUIL.DAT has $size bytes, not 301" >&2; exit 1; }

echo "== Posting run: rvquil -N1 (in $demo, no terminal)"
status=0
(cd "$demo" && ./rvquil/rvquil -N1 < /dev/null) || status=$?
echo "exit status: $status"
echo

echo "== rvquil/RVQUIL.LOG"
tr -d '\r' < "$demo/rvquil/rvquil.log"
echo

echo "== Left in door/ (empty when both reports were posted)"
ls -A "$demo/door"
echo

for base in users sysop; do
  echo "== mail/$base"
  ls -l "$demo/mail/$base"
  echo
done

echo "== rvqmsg: what the run stored"
for base in 'JMAIL\USERS\USERS' 'SMAIL\SYSOP\SYSOP'; do
  echo "-- rvqmsg list $base"
  (cd "$demo" && "$build/bin/rvqmsg" list "$base") || status=$?
  echo "-- rvqmsg show $base 1"
  (cd "$demo" && "$build/bin/rvqmsg" show "$base" 1) || status=$?
  echo
done
exit "$status"
