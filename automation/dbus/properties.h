// The properties of an automation object on the bus (subject, year, month,
// day, hour, minutes, schedule, highres, coverpage, silentmode), as the
// entries of the object's table (applicationobject.cpp) call them: plain
// values; every access is checked like the object's methods
// (CApplicationObject::admit) and counts as a call for the idle time; a set
// signals PropertiesChanged to its caller only. A value of another type gets
// InvalidArgs from the bus layer, before the setter.
#pragma once

#include <systemd/sd-bus.h>

namespace bxfaxapi {

int propertyGet(sd_bus* bus, const char* path, const char* interface, const char* property, sd_bus_message* reply,
                void* userdata, sd_bus_error* error);
int propertySet(sd_bus* bus, const char* path, const char* interface, const char* property, sd_bus_message* value,
                void* userdata, sd_bus_error* error);

}  // namespace bxfaxapi
