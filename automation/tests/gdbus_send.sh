#!/bin/sh
# A shell script's road through the automation service with gdbus: every call
# is a new connection, so the object is a detached one. Prints each answer.
set -eu
obj=$(gdbus call -e -d org.ulv.Bxfaxapi -o /org/ulv/Bxfaxapi -m org.ulv.Bxfaxapi.CreateDetachedApplication 60 |
      sed -n "s/^(objectpath '\(.*\)',)$/\1/p")
echo "object $obj"
app=org.ulv.Bxfaxapi.Application
gdbus call -e -d org.ulv.Bxfaxapi -o "$obj" -m $app.addrecipient "Bo" "Berg" "Berg AB" "" "0789" "" ""
gdbus call -e -d org.ulv.Bxfaxapi -o "$obj" -m $app.addattachment "$1"
gdbus call -e -d org.ulv.Bxfaxapi -o "$obj" -m $app.setbodytext "Hello from a shell script"
gdbus call -e -d org.ulv.Bxfaxapi -o "$obj" -m org.freedesktop.DBus.Properties.Set $app subject "<'Order 12'>"
gdbus call -e -d org.ulv.Bxfaxapi -o "$obj" -m $app.sendfax
gdbus call -e -d org.ulv.Bxfaxapi -o "$obj" -m $app.getlasterror
gdbus call -e -d org.ulv.Bxfaxapi -o "$obj" -m $app.Release
