#!/bin/sh
# Creates the online gateway's sent-jobs database: DATADIR/onxdata.sqlite
# with the table outbound_faxes (gateways/online/sql/outbound_faxes.sql, or
# the installed copy in share/ulv). DATADIR is the folder that the machine
# setting "Datadir" (HKLM SOFTWARE\Ulv FAX & VOICE\Brevonix Client\Config)
# names. An existing database keeps its rows and gains what it lacks.
#   onx-create-db.sh DATADIR [SQLFILE]
set -eu
[ $# -ge 1 ] || { echo "usage: $0 DATADIR [SQLFILE]" >&2; exit 2; }
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
sql=${2:-}
if [ -z "$sql" ]; then
  for f in "$here/../gateways/online/sql/outbound_faxes.sql" "$here/../share/ulv/outbound_faxes.sql" \
           /usr/share/ulv/outbound_faxes.sql /usr/local/share/ulv/outbound_faxes.sql; do
    [ -f "$f" ] && { sql=$f; break; }
  done
fi
[ -n "$sql" ] && [ -f "$sql" ] || { echo "$0: outbound_faxes.sql not found" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "$0: the sqlite3 command is missing (Debian package sqlite3)" >&2; exit 1; }
[ -d "$dir" ] && [ ! -L "$dir" ] || { echo "$0: $dir is not a folder" >&2; exit 1; }
db="$dir/onxdata.sqlite"
if [ -e "$db" ]; then
  sqlite3 -bail "$db" < "$sql"
else
  # Built beside the final name and renamed, so that no half-made file stands there.
  tmp=$(mktemp "$dir/.onxdata.XXXXXX")
  trap 'rm -f "$tmp"' EXIT
  sqlite3 -bail "$tmp" < "$sql"
  chmod 0664 "$tmp"
  mv -f "$tmp" "$db"
  trap - EXIT
fi
echo "$db"
