"""Another user's program that takes the automation service's name while the
user's service is not running and says yes to everything, for the tests.

  impostor.py   print "ready" once it holds org.ulv.Bxfaxapi, then one line
                "call INTERFACE.MEMBER" for each call it receives; answers
                the factory's Create* with an object path, every other
                call with TRUE
"""
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib

NAME = "org.ulv.Bxfaxapi"


def answer(bus, message):
    if message.get_type() != dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL:
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
    print("call %s.%s" % (message.get_interface(), message.get_member()), flush=True)
    reply = dbus.lowlevel.MethodReturnMessage(message)
    if message.get_member().startswith("Create"):
        reply.append(dbus.ObjectPath("/org/ulv/Bxfaxapi/Application/1"), signature="o")
    else:
        reply.append(True, signature="b")
    bus.send_message(reply)
    return dbus.lowlevel.HANDLER_RESULT_HANDLED


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    if bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        sys.exit("the name is taken")
    bus.add_message_filter(answer)
    print("ready", flush=True)
    GLib.MainLoop().run()


main()
