// The library context the fuzz targets share: one for the process. Its body
// files are memory files in the fuzz build (in the user's temporary folder
// when the seeds replay as a test).
#pragma once

#include "mime/utils.h"
#include "w32/file.h"

inline mime::CUtils* fuzzContext() {
    static mime::CUtils* ctx = [] {
        char tmp[w32::MAX_PATH] = {};
        w32::GetTempPathA(sizeof tmp, tmp);
        mime::CUtils* c = nullptr;
        mime::MimeLibCreateA(tmp, &c);
        return c;
    }();
    return ctx;
}
