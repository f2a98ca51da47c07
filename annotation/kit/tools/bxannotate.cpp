// bxannotate: the imaging kit from the command line.
//   bxannotate info FILE
//   bxannotate render FILE -o OUT.png [--page N] [--scale P] [--stretch P] [--rotate D] [--enhance L]
//                     [--objects SCRIPT [--mono]]
//   bxannotate print FILE -o OUT.pdf [--first N] [--last N]
//   bxannotate save IN OUT.ano [--objects SCRIPT] [--flags 0xNN]
//   bxannotate list FILE.ano
// FILE of info and render may be an annotation file (base images linked or
// embedded): its pages are its base pages, render draws its objects over them.
// Pages are counted from 1 on the command line. Exit status 0 done, 1
// failed, 2 wrong command line.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ano_commands.h"
#include "render_objects.h"
#include "vad32an.h"
#include "vad32an_basepage.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "w32/userfile.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: bxannotate info FILE\n"
                 "       bxannotate render FILE -o OUT.png [--page N] [--scale P] [--stretch P] [--rotate D] "
                 "[--enhance L] [--objects SCRIPT [--mono]]\n"
                 "       bxannotate print FILE -o OUT.pdf [--first N] [--last N]\n"
                 "       bxannotate save IN OUT.ano [--objects SCRIPT] [--flags 0xNN]\n"
                 "       bxannotate list FILE.ano\n");
    return 2;
}

bool number(const std::string& s, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

int fail(const char* what, const std::string& file) {
    std::fprintf(stderr, "bxannotate: %s: %s (error %d)\n", what, file.c_str(), static_cast<int>(qq_GetLastError()));
    return 1;
}

void pageline(int page0, std::int16_t h) {
    std::printf("page %d: %d x %d pixels, %d x %d dpi, %d bits\n", page0 + 1, qq_GetTrueImgWidth(h),
                qq_GetTrueImgHeight(h), qq_GetHzDPI(h), qq_GetVertDPI(h), qq_GetBitsPerPel(h));
}

// An annotation file's pages are the base pages they show.
int annotationinfo(const std::string& file) {
    const bxannotate::FileSession ano(file);
    if (!ano.ok()) {
        std::fprintf(stderr, "bxannotate: cannot read the annotation file %s (%d)\n", file.c_str(), ano.code());
        return 1;
    }
    const int pages = ano.pages();
    std::printf("pages: %d\n", pages);
    // Each base image is opened once, whatever the order of the pages that
    // show it (pages taken in turn from several faxes): up to a kept number
    // stay open, the one used longest ago closed first.
    constexpr std::size_t kept = 24;
    std::vector<std::pair<std::string, std::int16_t>> open;  // the latest used last
    const auto closeall = [&open] {
        for (const auto& o : open) qq_CloseFile(o.second);
    };
    for (int p = 0; p < pages; ++p) {
        std::string reference;
        int basepage = 0;
        if (!ano.baseOf(p, reference, basepage)) {
            closeall();
            return fail("no base page", file);
        }
        auto it = std::find_if(open.begin(), open.end(), [&](const auto& o) { return o.first == reference; });
        if (it != open.end()) {
            std::rotate(it, it + 1, open.end());
        } else {
            if (open.size() >= kept) {
                qq_CloseFile(open.front().second);
                open.erase(open.begin());
            }
            const std::int16_t h = qq_OpenFile(reference.c_str());
            if (h < 0) {
                closeall();
                return fail("cannot open", reference);
            }
            open.emplace_back(reference, h);
        }
        const std::int16_t h = open.back().second;
        if (qq_SetPage(h, static_cast<std::int16_t>(basepage)) < 0) {
            closeall();
            return fail("no such page", reference);
        }
        pageline(p, h);
    }
    closeall();
    return 0;
}

int info(const std::string& file) {
    if (an_IsAnnotationFile(file.c_str()) == 1) return annotationinfo(file);
    const std::int16_t h = qq_OpenFile(file.c_str());
    if (h < 0) return fail("cannot open", file);
    const int pages = qq_GetNumberOfPages(h);
    std::printf("pages: %d\n", pages);
    for (int p = 0; p < pages; ++p) {
        qq_SetPage(h, static_cast<std::int16_t>(p));
        pageline(p, h);
    }
    qq_CloseFile(h);
    return 0;
}

// For --mono a black and white page comes one bit a pixel; a page of more
// colours (or grey from --enhance) through the display pipeline.
std::uint32_t loadpage(std::int16_t h, bool mono) {
    if (mono) {
        qq_palette_s palette{};
        palette.version = 0x300;
        palette.count = 2;
        palette.entries[1] = {255, 255, 255, 0};
        if (const std::uint32_t bmp = qq_LoadBitmap(h, &palette)) return bmp;
    }
    return qq_LoadBitmap(h, nullptr);
}

int render(const std::string& file, const std::string& out, const std::map<std::string, long>& o,
           const std::string& objects, bool mono) {
    const long page = o.count("--page") ? o.at("--page") : 1;
    // An annotation file is drawn over the base page it shows, opened while
    // the file is (an embedded page may be in a temporary copy of it).
    const bool ano = an_IsAnnotationFile(file.c_str()) == 1;
    std::string reference = file;
    int basePage = static_cast<int>(page - 1);
    std::optional<bxannotate::FileSession> session;
    if (ano) {
        session.emplace(file);
        if (!session->ok()) return fail("cannot read the annotation file", file);
        if (page > session->pages()) {
            std::fprintf(stderr, "bxannotate: no page %ld: %s has %d page%s\n", page, file.c_str(), session->pages(),
                         session->pages() == 1 ? "" : "s");
            return 1;
        }
        if (!session->baseOf(static_cast<int>(page - 1), reference, basePage))
            return fail("cannot read the annotation file", file);
        // The picture is the page itself: a base image that cannot be read
        // is an error, never a stand-in drawn in its place.
        const std::string missing = vad32an::missingBasePage(session->session(), static_cast<std::int16_t>(page - 1));
        if (!missing.empty()) {
            std::fprintf(stderr, "bxannotate: cannot read the base image of page %ld of %s: %s\n", page, file.c_str(),
                         missing.c_str());
            return 1;
        }
    }
    const std::int16_t h = qq_OpenFile(reference.c_str());
    if (h < 0) return fail("cannot open", reference);
    if (qq_SetPage(h, static_cast<std::int16_t>(basePage)) < 0) {
        qq_CloseFile(h);
        return fail("no such page", file);
    }
    const long rotate = o.count("--rotate") ? o.at("--rotate") : 0;
    const bool drawn = !objects.empty() || ano;
    qq_SetScalingOptions(h, static_cast<std::int16_t>(o.count("--scale") ? o.at("--scale") : 100),
                         static_cast<std::int16_t>(o.count("--stretch") ? o.at("--stretch") : 100));
    qq_SetCompressionOptions(h, static_cast<std::int16_t>(o.count("--enhance") ? o.at("--enhance") : 1));
    // Objects are drawn over the unturned page, which is turned once drawn:
    // the kit stretches the page's vertical, the engine the window's.
    qq_SetRotation(h, static_cast<std::int16_t>(drawn ? 0 : rotate / 90));
    const std::uint32_t bmp = loadpage(h, mono);
    bxannotate::PageView view;
    if (drawn) {
        view = {qq_GetTrueImgWidth(h), qq_GetTrueImgHeight(h), static_cast<int>(page - 1),
                static_cast<int>(o.count("--scale") ? o.at("--scale") : 100),
                static_cast<int>(o.count("--stretch") ? o.at("--stretch") : 100), 0, qq_GetHzDPI(h),
                static_cast<int>(rotate)};
    }
    qq_CloseFile(h);
    if (!bmp) return fail("cannot render", file);
    const std::string source = file[0] == '&' ? std::string() : file;
    // Never onto the file drawn or any image it shows (every page's base
    // image here, its stamps' where they are drawn).
    std::vector<std::string> own = {source, reference};
    if (session) {
        for (int p = 0; p < session->pages(); ++p) {
            std::string base;
            int basepage = 0;
            if (!session->baseOf(p, base, basepage) || base[0] == '&') continue;
            own.push_back(base);
            own.push_back(base.substr(0, base.find(';')));
        }
    }
    int r = 0;
    if (drawn)
        r = bxannotate::renderObjects(*ulvimaging::bitmapimage(bmp), view, objects, ano ? file : "", mono, out,
                                      source, own);
    else
        r = bxannotate::writePng(*ulvimaging::bitmapimage(bmp), out, source, own) ? 0 : 1;
    qq_DeleteBitmap(bmp);
    return r;
}

int print(int argc, char** argv, const std::string& file, const std::string& out,
          const std::map<std::string, long>& o) {
    QCoreApplication app(argc, argv);  // QPrinter needs one; no display
    // The PDF is made complete in the Target's work file, then put in place.
    w32::userfile::Options options;
    options.source = file[0] == '&' ? std::string() : file;
    options.ownFiles = {options.source};
    w32::userfile::Target target(out, options);
    if (!target.ok()) {
        std::fprintf(stderr, "bxannotate: %s\n", target.error().c_str());
        return 1;
    }
    int r = 0;
    {
        QFile work;
        if (!bxannotate::openWork(work, target.workPath())) {
            std::fprintf(stderr, "bxannotate: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
            return 1;
        }
        // A PDF printer's page and resolution.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        QPdfWriter pdf(&work);
        pdf.setPageLayout(printer.pageLayout());
        pdf.setResolution(printer.resolution());
        const std::uint32_t dc = ulvimaging::registerdevice(&pdf);
        const long first = o.count("--first") ? o.at("--first") : 1;
        const long last = o.count("--last") ? o.at("--last") : 32767;
        r = qq_PrintToDC(dc, nullptr, file.c_str(), static_cast<std::int16_t>(first - 1),
                         static_cast<std::int16_t>(last - 1));
        ulvimaging::unregisterdevice(dc);
    }
    if (r != 0) return fail("cannot print", file);
    if (!target.commit()) {
        std::fprintf(stderr, "bxannotate: %s\n", target.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// The annotated image layer's subcommands (burn, cvr): -1 for any other.
int layercommand(int argc, char** argv);

int main(int argc, char** argv) {
    // A burn takes and gives back blocks the size of a page for every page.
    // Kept in the heap, not mapped afresh each time (glibc maps a block of
    // a size it has just unmapped again), they are not faulted in anew for
    // every page: a third of a long burn's time otherwise.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    if (const int r = layercommand(argc, argv); r >= 0) return r;
    if (argc < 3) return usage();
    const std::string command = argv[1], file = argv[2];
    if (command == "list") return argc == 3 ? bxannotate::listAnnotationFile(file) : usage();
    if (command == "save") {
        if (argc < 4) return usage();
        std::string script;
        long flags = 0;
        for (int i = 4; i < argc; i += 2) {
            const std::string key = argv[i];
            if (i + 1 >= argc) return usage();
            const std::string value = argv[i + 1];
            char* end = nullptr;
            if (key == "--objects") script = value;
            else if (key == "--flags" && value.rfind("0x", 0) == 0 && value.size() > 2 &&
                     (flags = std::strtol(value.c_str() + 2, &end, 16), !*end) && flags <= 0xFF)
                continue;
            else return usage();
        }
        return bxannotate::saveAnnotationFile(file, argv[3], script, static_cast<std::uint16_t>(flags));
    }
    std::string out;
    std::map<std::string, long> options;
    static const std::map<std::string, std::pair<long, long>> ranges = {
        {"--page", {1, 32767}},   {"--scale", {1, 1000}},   {"--stretch", {1, 1000}}, {"--rotate", {0, 270}},
        {"--enhance", {0, 5}},    {"--first", {1, 32767}},  {"--last", {1, 32767}}};
    static const std::map<std::string, std::vector<std::string>> allowed = {
        {"info", {}},
        {"render", {"-o", "--page", "--scale", "--stretch", "--rotate", "--enhance", "--objects", "--mono"}},
        {"print", {"-o", "--first", "--last"}}};
    auto cmd = allowed.find(command);
    if (cmd == allowed.end()) return usage();
    std::string objects;
    bool mono = false;
    for (int i = 3; i < argc; i += 2) {
        const std::string key = argv[i];
        bool known = false;
        for (const auto& k : cmd->second) known |= k == key;
        if (known && key == "--mono") {
            mono = true;
            --i;  // a flag without a value
            continue;
        }
        if (!known || i + 1 >= argc) return usage();
        if (key == "-o") {
            out = argv[i + 1];
            continue;
        }
        if (key == "--objects") {
            objects = argv[i + 1];
            continue;
        }
        long v = 0;
        const auto& [lo, hi] = ranges.at(key);
        if (!number(argv[i + 1], lo, hi, v)) return usage();
        if (key == "--rotate" && v % 90) return usage();
        options[key] = v;
    }
    if (command == "info") return info(file);
    if (out.empty()) return usage();
    if (mono && objects.empty() && an_IsAnnotationFile(file.c_str()) != 1) return usage();
    if (command == "render") return render(file, out, options, objects, mono);
    return print(argc, argv, file, out, options);
}
