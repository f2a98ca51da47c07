/*
 * Reads and writes the properties of an automation object through one table that ties each bus
 * name to a field of ApiProperties. propertyGet() and propertySet() first look the name up, then
 * have the object admit the current call, and only then touch the value. A successful set stores
 * the value and then announces it to the caller. The type of a property follows from which member
 * pointer its table row sets, so the same row serves reading, writing and the signal.
 */
#include "properties.h"

#include <cstring>

#include "applicationobject.h"
#include "service.h"
#include "w32/text.h"

namespace bxfaxapi {
namespace {

// Each property is one field of the object's properties.
struct Field {
    const char* name;
    // Exactly one of the three pointers is set in a row. The code tests text, then number, and
    // takes flag without a test, so a row with none set would dereference a null member pointer.
    std::u16string ApiProperties::*text;
    std::int32_t ApiProperties::*number;
    bool ApiProperties::*flag;
};

const Field kFields[] = {
    {"subject", &ApiProperties::subject, nullptr, nullptr},
    {"year", nullptr, &ApiProperties::year, nullptr},
    {"month", nullptr, &ApiProperties::month, nullptr},
    {"day", nullptr, &ApiProperties::day, nullptr},
    {"hour", nullptr, &ApiProperties::hour, nullptr},
    {"minutes", nullptr, &ApiProperties::minutes, nullptr},
    {"schedule", nullptr, nullptr, &ApiProperties::schedule},
    {"highres", nullptr, nullptr, &ApiProperties::highres},
    {"coverpage", &ApiProperties::coverpage, nullptr, nullptr},
    {"silentmode", nullptr, nullptr, &ApiProperties::silentmode},
};

const Field* find(const char* name) {
    for (const Field& f : kFields)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

int append(sd_bus_message* m, const Field& f, const ApiProperties& props) {
    // The converted string is a temporary that lives until the end of this statement; the library
    // copies it into the message before then.
    if (f.text) return sd_bus_message_append_basic(m, 's', w32::text::utf16ToUtf8(props.*f.text).c_str());
    if (f.number) {
        const std::int32_t v = props.*f.number;
        return sd_bus_message_append_basic(m, 'i', &v);
    }
    // sd-bus reads a boolean through a pointer to int. A pointer to the bool itself would make it
    // read past the single byte.
    const int v = props.*f.flag ? 1 : 0;
    return sd_bus_message_append_basic(m, 'b', &v);
}

const char* signature(const Field& f) { return f.text ? "s" : f.number ? "i" : "b"; }

// PropertiesChanged with the new value, to the caller alone.
void announce(sd_bus* bus, sd_bus_message* call, const char* path, const Field& f, const ApiProperties& props) {
    const char* caller = sd_bus_message_get_sender(call);
    if (!caller) return;
    sd_bus_message* signal = nullptr;
    if (sd_bus_message_new_signal(bus, &signal, path, "org.freedesktop.DBus.Properties", "PropertiesChanged") < 0)
        return;
    // The chain stops at the first step that fails, and a message built only in part is not sent.
    // Setting year to 2030 gives the interface name, the dictionary {"year": 2030} with the number
    // in a variant, and an empty list of invalidated names.
    bool built = sd_bus_message_set_destination(signal, caller) >= 0 &&
                 sd_bus_message_append(signal, "s", kApplicationInterface) >= 0 &&
                 sd_bus_message_open_container(signal, 'a', "{sv}") >= 0 &&
                 sd_bus_message_open_container(signal, 'e', "sv") >= 0 &&
                 sd_bus_message_append(signal, "s", f.name) >= 0 &&
                 sd_bus_message_open_container(signal, 'v', signature(f)) >= 0 && append(signal, f, props) >= 0 &&
                 sd_bus_message_close_container(signal) >= 0 && sd_bus_message_close_container(signal) >= 0 &&
                 sd_bus_message_close_container(signal) >= 0 && sd_bus_message_append(signal, "as", 0) >= 0;
    if (built) sd_bus_send(bus, signal, nullptr);
    sd_bus_message_unref(signal);
}

}  // namespace

int propertyGet(sd_bus* bus, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                sd_bus_error* error) {
    auto& object = *static_cast<CApplicationObject*>(userdata);
    const Field* f = find(property);
    if (!f) return sd_bus_error_setf(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no property %s here", property);
    // The message being processed is the request itself, whose sender is to be checked; reply is
    // only the answer under construction.
    if (!object.admit(sd_bus_get_current_message(bus), error)) return -EACCES;
    return append(reply, *f, object.core().props);
}

int propertySet(sd_bus* bus, const char* path, const char*, const char* property, sd_bus_message* value,
                void* userdata, sd_bus_error* error) {
    auto& object = *static_cast<CApplicationObject*>(userdata);
    const Field* f = find(property);
    if (!f) return sd_bus_error_setf(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "no property %s here", property);
    sd_bus_message* call = sd_bus_get_current_message(bus);
    if (!object.admit(call, error)) return -EACCES;
    ApiProperties& props = object.core().props;
    int r = 0;
    if (f->text) {
        const char* text = nullptr;
        r = sd_bus_message_read_basic(value, 's', &text);
        // Stored only after a successful read, here and in the branches below, so a failed set
        // leaves the old value in place.
        if (r >= 0) props.*f->text = w32::text::utf8ToUtf16(text ? text : "");
    } else if (f->number) {
        std::int32_t number = 0;
        r = sd_bus_message_read_basic(value, 'i', &number);
        if (r >= 0) props.*f->number = number;
    } else {
        int flag = 0;
        r = sd_bus_message_read_basic(value, 'b', &flag);
        if (r >= 0) props.*f->flag = flag != 0;
    }
    if (r < 0) return r;
    // Comes after the store, because the signal takes its value from props.
    announce(bus, call, path, *f, props);
    return 1;
}

}  // namespace bxfaxapi
