// A stand-in for the fax server's user utility: only "uid-bo" may be added.
#include <string>

extern "C" __attribute__((visibility("default"))) int bxusers_IsBrevonixUser(const char16_t* id, void*, void*, int,
                                                                             const char16_t*) {
    return id && std::u16string(id) == u"uid-bo" ? 0 : 1;
}
