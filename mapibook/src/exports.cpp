// The entry points of bxaddrbk.so and its load and unload.
#include <exception>

#include "bxaddrbk.h"
#include "mapibook/addressbook.h"
#include "mapibook/log.h"
#include "mapibook/pickerdialog.h"

namespace {

// The mobile switch of the last selection: the only state a call leaves.
int g_mobile = 0;

__attribute__((constructor)) void onLoad() { mapibook::openLog(); }
__attribute__((destructor)) void onUnload() { mapibook::closeLog(); }

unsigned low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<w32::UINT_PTR>(p)); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int BXABCheckMapi() {
    try {
        return mapibook::checkAddressBook(mapibook::readSourceSettings());
    } catch (...) {
        mapibook::logText("Exception caught in function 'BXABCheckMapi'");
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) int BXABSelectRec(w32::UINT_PTR parent, const char* caption,
                                                                    MapiRecipientCallback callback, void* context,
                                                                    int mobile) {
    g_mobile = mobile;
    mapibook::logText(">> ABSelectRec(0x%x,0x%x)\n", static_cast<unsigned>(parent),
                      low32(reinterpret_cast<const void*>(callback)));
    int result = BXAB_E_NOCALLBACK;
    if (callback) {
        try {
            mapibook::DialogPicker picker;
            result = mapibook::selectFromSources(mapibook::readSourceSettings(), picker, caption ? caption : "",
                                                 callback, context, g_mobile != 0);
        } catch (...) {
            mapibook::logText("Exception caught in function 'BXABSelectRec'");
            result = BXAB_E_FAILED;
        }
    }
    mapibook::logText("<< ABSelectRec() = %d", result);
    return result;
}
