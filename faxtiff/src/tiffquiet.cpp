#include "tiffquiet.h"

#include <tiffio.h>

#include <cstdarg>

namespace bxpages {

namespace {
void quiet(const char*, const char*, va_list) {}
}  // namespace

void quietlibtiff() {
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
}

}  // namespace bxpages
