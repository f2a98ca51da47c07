// Fuzz target for the text readers: any bytes as a file, read by mark in
// both line-break modes; every delivered line must be terminated where its
// length says.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "textio/textreaderfactory.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"

using namespace w32;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An anonymous in-memory file, opened by path like any other.
    int fd = memfd_create("textio-fuzz", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (int mode : {CTextReader::LineBreakAny, CTextReader::LineBreakCrLf}) {
        CTextReader* r = nullptr;
        if (FAILED(OpenTextReader(path.c_str(), &r))) break;
        r->SetLineBreakMode(mode);
        std::size_t units = 0;
        while (!r->IsEndOfFile()) {
            const WCHAR* t = nullptr;
            int n = 0;
            if (!r->ReadLine(&t, &n)) continue;
            if (!t || n < 0 || t[n] != 0) std::abort();
            units += static_cast<std::size_t>(n);
            if (units > size + 1) std::abort();  // never more units than bytes
        }
        r->Release();
    }
    close(fd);
    return 0;
}
