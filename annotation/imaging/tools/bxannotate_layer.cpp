// bxannotate's subcommands of the annotated image layer:
//   bxannotate burn IN OUT [--standard] [--per-page] [--first N] [--last N] [--type T]
//     burns the annotations of IN (an image with its .ANO beside it, an
//     annotation file, a template, a blank page) into the fax file OUT;
//   bxannotate cvr IN.cvr OUT.cvr
//     reads a cover-page template into a session and writes it again.
// Pages count from 1. Exit status 0 done, 1 failed, 2 wrong command line.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "w32/userfile.h"

namespace {

constexpr std::int32_t kOutOfMemory = -30;  // the kit's last error

int usage() {
    std::fprintf(stderr,
                 "usage: bxannotate burn IN OUT [--standard] [--per-page] [--first N] [--last N] [--type T]\n"
                 "       bxannotate cvr IN.cvr OUT.cvr\n");
    return 2;
}

bool number(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// A device or FIFO (links followed): what one output file a page cannot name
// its later pages beside.
bool isstream(const char* name) {
    struct stat st {};
    return ::stat(name, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

int burn(int argc, char** argv) {
    if (argc < 4) return usage();
    long first = 1, last = 32767, type = 0;
    bool standard = false, perpage = false;
    for (int i = 4; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--standard") standard = true;
        else if (key == "--per-page") perpage = true;
        else if (i + 1 < argc && key == "--first" && number(argv[i + 1], 1, 32767, first)) ++i;
        else if (i + 1 < argc && key == "--last" && number(argv[i + 1], 1, 32767, last)) ++i;
        else if (i + 1 < argc && key == "--type" && number(argv[i + 1], 0, 32767, type)) ++i;
        else return usage();
    }
    if (last < first) return usage();
    char name[QQ_NAME_BUFFER] = {};
    if (std::strlen(argv[2]) >= sizeof name) {
        std::fprintf(stderr, "bxannotate: name too long: %s\n", argv[2]);
        return 1;
    }
    std::strcpy(name, argv[2]);
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 2);
    if (h < 0) {
        std::fprintf(stderr, "bxannotate: cannot open %s (error %d)\n", argv[2], static_cast<int>(qq_GetLastError()));
        return 1;
    }
    // Pages past the document's are no range to burn.
    const int pages = qq_GetNumberOfPages(h);
    if (first > pages) {
        std::fprintf(stderr, "bxannotate: no page %ld: %s has %d page%s\n", first, argv[2], pages,
                     pages == 1 ? "" : "s");
        qq_AnnCloseFile(h, 0);
        return 1;
    }
    const std::int16_t r = qq_AnnMergeFile(h, argv[3], static_cast<std::int16_t>(type),
                                           static_cast<std::int16_t>(first - 1), static_cast<std::int16_t>(last - 1),
                                           standard ? 1 : 0, perpage ? 1 : 0, 0, 0, 0, 0);
    const long lasterror = qq_GetLastError();
    const bool nomemory = r != 0 && lasterror == kOutOfMemory;
    qq_AnnCloseFile(h, 0);
    static const char* const why[] = {"done", "cancelled", "failed", "cannot open the output", "stopped early"};
    if (r != 0) {
        // An output refused or not written: which file or folder, and why.
        const std::string written = w32::userfile::lastFailure();
        if (r == 3 && lasterror == -23)
            std::fprintf(stderr, "bxannotate: cannot burn %s into %s: it is one of the document's own files (%d)\n",
                         argv[2], argv[3], r);
        else if (r == 3 && written.empty() && isstream(argv[3]))
            std::fprintf(stderr, "bxannotate: cannot burn %s into %s: a file a page cannot go into a device or FIFO (%d)\n",
                         argv[2], argv[3], r);
        else if ((r == 3 || r == 4) && !written.empty())  // refused, or the disk filled
            std::fprintf(stderr, "bxannotate: cannot burn %s: %s (%d)\n", argv[2], written.c_str(), r);
        else
            std::fprintf(stderr, "bxannotate: cannot burn %s into %s: %s (%d)\n", argv[2], argv[3],
                         nomemory ? "out of memory" : r >= 0 && r <= 4 ? why[r] : "failed", r);
        return 1;
    }
    return 0;
}

// A burn that runs out of memory outside the layer's calls ends as one
// that runs out inside them: a message, status 1, no output.
int burnwithin(int argc, char** argv) {
    try {
        return burn(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "bxannotate: cannot burn %s into %s: out of memory\n", argv[2], argv[3]);
        return 1;
    }
}

int cvr(int argc, char** argv) {
    if (argc != 4) return usage();
    const std::int16_t h = qq_AnnOpenFile(0, nullptr, 0, 1);
    if (h < 0) {
        std::fprintf(stderr, "bxannotate: no annotation session (error %d)\n", static_cast<int>(qq_GetLastError()));
        return 1;
    }
    std::uint16_t temp = 0;
    int r = qqOpenCoverPage(qq_AnnGetHandle(h), 0, argv[2], 0, &temp);
    if (r != 0) {
        std::fprintf(stderr, "bxannotate: cannot read the template %s (%d)\n", argv[2], r);
    } else if ((r = qq_SaveAsCvr(h, argv[3])) != 0) {
        const std::string written = w32::userfile::lastFailure();
        if (qq_GetLastError() == -23)
            std::fprintf(stderr,
                         "bxannotate: cannot write the template %s: it is one of the document's own images (%d)\n",
                         argv[3], r);
        else if (!written.empty()) std::fprintf(stderr, "bxannotate: %s (%d)\n", written.c_str(), r);
        else std::fprintf(stderr, "bxannotate: cannot write the template %s (%d)\n", argv[3], r);
    }
    qq_AnnCloseFile(h, 0);
    return r == 0 ? 0 : 1;
}

}  // namespace

// -1 when argv[1] names none of these subcommands.
int layercommand(int argc, char** argv) {
    if (argc < 2) return -1;
    const std::string command = argv[1];
    if (command == "burn") return burnwithin(argc, argv);
    if (command == "cvr") return cvr(argc, argv);
    return -1;
}
