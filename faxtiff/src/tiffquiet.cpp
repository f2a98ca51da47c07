/*
 * Turns libtiff's messages into counts kept per thread. A scope saves the one current before it
 * and puts it back when destroyed, so scopes must end in reverse order, on the thread that created
 * them.
 */
#include "tiffquiet.h"

#include <tiffio.h>

#include <cstdarg>

namespace bxpages {

namespace {

void quiet(const char*, const char*, va_list) {}

// Being thread-local, it needs no lock, and files read on different threads don't mix their
// counts.
thread_local tiffmessages_c* t_scope = nullptr;

int counterror(TIFF*, void*, const char*, const char*, va_list) {
    tiffmessages_c::onerror();
    return 1;  // handled: libtiff's own handlers are not called
}
int countwarning(TIFF*, void*, const char*, const char*, va_list) {
    tiffmessages_c::onwarning();
    return 1;
}

}  // namespace

void quietlibtiff() {
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
}

tiffmessages_c::tiffmessages_c() : outer_(t_scope) { t_scope = this; }
tiffmessages_c::~tiffmessages_c() { t_scope = outer_; }

void tiffmessages_c::onerror() {
    if (t_scope) ++t_scope->errors_;
}
void tiffmessages_c::onwarning() {
    if (t_scope) ++t_scope->warnings_;
}

TIFFOpenOptions* countingoptions() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, counterror, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, countwarning, nullptr);
    return options;
}

}  // namespace bxpages
