# A private cupsd as root, for the print-wait test and the automation demo
# (sourced): its own ServerRoot, spool and filter/backend folder under DIR
# (each folder root's, 0755), a socket file, ULV_ROOT handed to filters and
# backends. After cupsd_start, CUPS_SERVER and CUPS_SERVERBIN name it.
#   cupsd_start DIR      cupsd_stop
cupsd_pid=""

cupsd_start() {
  cups="$1"
  mkdir -p "$cups/conf" "$cups/spool/tmp" "$cups/cache" "$cups/state" "$cups/log"
  chmod 755 "$cups" "$cups/conf" "$cups/spool" "$cups/cache" "$cups/state" "$cups/log"
  chmod 1777 "$cups/spool/tmp"
  cp -a /usr/lib/cups "$cups/lib"
  chown -R root:root "$cups/lib" && chmod -R go-w "$cups/lib"
  cat > "$cups/conf/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel warn
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy authenticated>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat > "$cups/conf/cups-files.conf" <<CONF
ServerRoot $cups/conf
ServerBin $cups/lib
RequestRoot $cups/spool
TempDir $cups/spool/tmp
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
SetEnv ULV_ROOT $ULV_ROOT
CONF
  cupsd -f -c "$cups/conf/cupsd.conf" -s "$cups/conf/cups-files.conf" &
  cupsd_pid=$!
  i=0
  while [ ! -S "$cups/cups.sock" ]; do
    i=$((i + 1)); [ "$i" -le 100 ] || { echo "cupsd did not start" >&2; return 1; }
    sleep 0.1
  done
  export CUPS_SERVER="$cups/cups.sock" CUPS_SERVERBIN="$cups/lib"
}

cupsd_stop() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null || true
  cupsd_pid=""
}
