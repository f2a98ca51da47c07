// A child program for the writer tests: opens the file OPENED first (as a
// program opens its document), then writes TEXT to NAME through the writer
// of users' files. Exits 0 when written, else 1 with the message on
// standard error.
//
//   ulvtest_writeto NAME TEXT OPENED
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "w32/userfile.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int document = ::open(argv[3], O_RDWR | O_CLOEXEC);
    if (document < 0) return 3;
    std::string error;
    if (!w32::userfile::writeFile(argv[1], argv[2], {}, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
