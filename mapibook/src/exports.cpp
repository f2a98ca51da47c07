// The entry points of bxaddrbk.so and its load and unload.
#include "bxaddrbk.h"
#include "mapibook/addressbook.h"
#include "mapibook/log.h"
#include "mapibook/pickerdialog.h"

namespace {

// A log that fails to open here is tried again by logText() at the next message that needs it.
__attribute__((constructor)) void onLoad() { mapibook::openLog(); }
__attribute__((destructor)) void onUnload() { mapibook::closeLog(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int BXABCheckMapi() {
    try {
        return mapibook::checkAddressBook(mapibook::readSourceSettings());
    } catch (...) {
        // An exception must not pass through the C interface into the host, so whatever is thrown
        // ends here as a log line and the result 0.
        mapibook::logText("Exception caught in function 'BXABCheckMapi'");
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) const char* BXABLastError() {
    return mapibook::lastFailure();
}

extern "C" __attribute__((visibility("default"))) int BXABSelectRec(w32::UINT_PTR parent, const char* caption,
                                                                    MapiRecipientCallback callback, void* context,
                                                                    int mobile) {
    // The picker lives on the stack for this one call, so nothing may hold on to it after
    // selectRec() returns.
    mapibook::DialogPicker picker;
    return mapibook::selectRec(parent, caption, callback, context, mobile, picker);
}
