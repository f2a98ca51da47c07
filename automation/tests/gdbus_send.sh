#!/bin/sh
# A shell script's road through the automation service with gdbus: every call
# is a new connection, so the object is a detached one. On a bus that admits
# several users another one may hold the service's name first: the holder's
# uid is checked, and every call goes to that holder by its unique name.
# Prints each answer.
set -eu
daemon() { m=$1; shift; gdbus call -e -d org.freedesktop.DBus -o /org/freedesktop/DBus -m "org.freedesktop.DBus.$m" "$@"; }
daemon StartServiceByName org.ulv.Bxfaxapi 0 >/dev/null 2>&1 || true
svc=$(daemon GetNameOwner org.ulv.Bxfaxapi | sed -n "s/^('\(.*\)',)$/\1/p")
uid=$(daemon GetConnectionUnixUser "$svc" | sed -n "s/^(uint32 \([0-9]*\),)$/\1/p")
if [ "$uid" != "$(id -u)" ]; then
  echo "org.ulv.Bxfaxapi is held by uid $uid, not by this user" >&2
  exit 1
fi
obj=$(gdbus call -e -d "$svc" -o /org/ulv/Bxfaxapi -m org.ulv.Bxfaxapi.CreateDetachedApplication 60 |
      sed -n "s/^(objectpath '\(.*\)',)$/\1/p")
echo "object $obj"
app=org.ulv.Bxfaxapi.Application
gdbus call -e -d "$svc" -o "$obj" -m $app.addrecipient "Bo" "Berg" "Berg AB" "" "0789" "" ""
gdbus call -e -d "$svc" -o "$obj" -m $app.addattachment "$1"
gdbus call -e -d "$svc" -o "$obj" -m $app.setbodytext "Hello from a shell script"
gdbus call -e -d "$svc" -o "$obj" -m org.freedesktop.DBus.Properties.Set $app subject "<'Order 12'>"
# The send is answered when the gateway is done: longer than the 25 s default.
gdbus call -e -d "$svc" -o "$obj" --timeout 1500 -m $app.sendfax
gdbus call -e -d "$svc" -o "$obj" -m $app.getlasterror
gdbus call -e -d "$svc" -o "$obj" -m $app.Release
