"""A python3-dbus client of the automation service for the tests.

  pyclient.py send ATTACHMENT   compose (bound object), read every property
                                back after setting it, count the
                                PropertiesChanged signals, send, release;
                                prints one JSON line
  pyclient.py hold ATTACHMENT   create a bound object, attach, print the
                                attached path and wait to be killed
  pyclient.py listen            print "ready" once subscribed to every
                                PropertiesChanged, then, at the signal
                                org.ulv.Test.Done (or after 30 s),
                                "changes N" with the number received
  pyclient.py flood MIB         HandOver with a string of MIB MiB, again and
                                again on one connection until killed; prints
                                "flooding" before the first call and
                                "refused" after each AccessDenied

send and hold call the service only when its holder is of this user (on a
bus that admits several users another one may hold the name first), and
then by the holder's unique name.
"""
import json
import os
import sys
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

NAME, PATH, IFACE = "org.ulv.Bxfaxapi", "/org/ulv/Bxfaxapi", "org.ulv.Bxfaxapi"
APP = "org.ulv.Bxfaxapi.Application"


def listen(bus):
    seen = []
    loop = GLib.MainLoop()
    bus.add_signal_receiver(lambda *args: seen.append(args), signal_name="PropertiesChanged",
                            dbus_interface="org.freedesktop.DBus.Properties")
    bus.add_signal_receiver(lambda *args: loop.quit(), signal_name="Done", dbus_interface="org.ulv.Test")
    print("ready", flush=True)
    GLib.timeout_add(30000, loop.quit)
    loop.run()
    print("changes", len(seen), flush=True)


def flood(bus, mib):
    big = "x" * (mib * 1024 * 1024)
    print("flooding", flush=True)
    while True:
        try:
            bus.call_blocking(NAME, PATH, IFACE, "HandOver", "s", (big,), timeout=120)
        except dbus.DBusException as e:
            if e.get_dbus_name() == "org.freedesktop.DBus.Error.AccessDenied":
                print("refused", flush=True)


def own_service(bus):
    """The unique name of the service's holder, when that is this user."""
    owner = bus.activate_name_owner(NAME)
    uid = bus.get_unix_user(owner)
    if uid != os.getuid():
        sys.exit("%s is held by uid %d, not by this user" % (NAME, uid))
    return owner


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    if sys.argv[1] == "listen":
        listen(bus)
        return
    if sys.argv[1] == "flood":
        flood(bus, int(sys.argv[2]))
        return
    service = own_service(bus)
    factory = dbus.Interface(bus.get_object(service, PATH), IFACE)
    path = factory.CreateApplication()
    obj = bus.get_object(service, path)
    app = dbus.Interface(obj, APP)
    props = dbus.Interface(obj, "org.freedesktop.DBus.Properties")
    if sys.argv[1] == "hold":
        app.addattachment(sys.argv[2])
        print(app.getattachmentpath(0), flush=True)
        time.sleep(120)
        return
    changed = []
    bus.add_signal_receiver(lambda iface, values, invalid: changed.append(dict(values)),
                            signal_name="PropertiesChanged", dbus_interface="org.freedesktop.DBus.Properties",
                            path=path)
    values = {"subject": dbus.String("Quote 7 \u00e9"), "year": dbus.Int32(2031), "month": dbus.Int32(2),
              "day": dbus.Int32(28), "hour": dbus.Int32(23), "minutes": dbus.Int32(59),
              "schedule": dbus.Boolean(True), "highres": dbus.Boolean(True),
              "coverpage": dbus.String("Standard"), "silentmode": dbus.Boolean(True)}
    back = {}
    for name, value in values.items():
        props.Set(APP, name, value)
        back[name] = props.Get(APP, name)
    loop = GLib.MainLoop()
    GLib.timeout_add(50, lambda: (loop.quit() if len(changed) >= len(values) else True))
    GLib.timeout_add(10000, loop.quit)
    loop.run()
    result = {
        "roundtrip": {k: (bool(v) if isinstance(v, dbus.Boolean) else v) for k, v in back.items()},
        "changed": [{k: (bool(v) if isinstance(v, dbus.Boolean) else v) for k, v in c.items()} for c in changed],
        "recipient": bool(app.addrecipient("Ann", "Lee", "Lee AB", "Sales", "0123", "", "ann@lee.example")),
        "attach": bool(app.addattachment(sys.argv[2])),
        "body": bool(app.setbodytext("Hello from Python")),
        # answered when the gateway is done: longer than the 25 s default
        "sent": bool(app.sendfax(timeout=1500)),
        "error": int(app.getlasterror()),
    }
    app.Release()
    print(json.dumps(result), flush=True)


main()
