// tiffProcessEx and tiffProcess: the choice of road, the output written under
// a temporary name and renamed, and the fax road.
#include <tiffio.h>

#include "faxtiff/process.h"
#include "codecpage.h"
#include "handles.h"
#include "pagecheck.h"
#include "pageops.h"
#include "pagewriter.h"
#include "processroads.h"
#include "sysio.h"
#include "outputpath.h"
#include "tiffquiet.h"
#include "tiffread.h"
#include "ulvhlps/hlp.h"
#include "w32/file.h"
#include "w32/text.h"

namespace bxpages {

namespace {

void noprogress(const char*) {}

const char* optext(int code) {
    switch (code) {
    case TIFFOP_ENHANCE: return "enhancing...";
    case TIFFOP_INTERPOLATE: return "interpolating...";
    case TIFFOP_HEADER: return "rendering header...";
    case TIFFOP_FOOTER: return "rendering footer...";
    default: return nullptr;
    }
}

// Closes an engine handle when it goes out of scope.
struct handleguard {
    int h = -1;
    ~handleguard() { close(); }
    void close() {
        if (h >= 0) tiffCloseFile(h);
        h = -1;
    }
};

// Puts the finished work file in place of the output, or drops it.
int finish(int result, outputfile_c& out) { return result == 1 && out.commit() ? 1 : 0; }

}  // namespace

bool runoperations(processrun_s& run, tiffpagereader_c* reader, int yres, bool apply) {
    std::uint8_t* page = reader ? reader->page() : nullptr;
    const int lines = reader ? reader->pagelines() : 0;
    for (int i = 0; i < kMaxOps && run.ops[i].op != TIFFOP_END; ++i) {
        const tiffop_s& op = run.ops[i];
        const char* text = optext(op.op);
        if (!text) continue;
        run.progress(text);
        if (!apply || !page) continue;
        switch (op.op) {
        case TIFFOP_ENHANCE: {
            int threshold = 0;
            if (yres >= 100 && (op.param == 0 || op.param == 2)) threshold = 5;
            else if (yres < 100 && (op.param == 0 || op.param == 1)) threshold = 4;
            if (threshold) enhancepage(page, lines, threshold);
            break;
        }
        case TIFFOP_INTERPOLATE:
            if (yres > 100) interpolatepage(page, lines);
            break;
        case TIFFOP_HEADER:
        case TIFFOP_FOOTER: {
            const auto* rt = reinterpret_cast<const rendertext_s*>(op.param);
            if (!rt || lines <= 200) break;
            // A band too high for the page is left off, as it always was.
            bool broken = false;
            std::string why;
            drawband(page, lines, *rt, headerline(rt->text, run.pageno, run.totalpages), op.op == TIFFOP_FOOTER,
                     &broken, &why);
            if (broken) {
                if (!why.empty()) run.progress(why.c_str());
                return false;
            }
            break;
        }
        default: break;
        }
    }
    return true;
}

int faxroad(processrun_s& run, const std::u16string& temp) {
    handleguard out;
    if (createwide(temp.c_str(), &out.h) != 0) return 0;
    tiffpageinfo_s outinfo = defaultpageinfo(run.option != 0);
    bool processed = false;
    for (int i = 0; i < kMaxInputs && run.inputs[i]; ++i) {
        if (!ulvhlps::hlp_c::doesfileexist(run.inputs[i])) continue;
        handleguard in;
        if (tiffOpenFile(run.inputs[i], &in.h) != 0) continue;
        setacceptg4(in.h, 1);
        processed = true;
        tiffpageinfo_s d{};
        int r = tiffFindFirstPage(in.h, &d);
        for (; r == 0; r = tiffFindNextPage(in.h, &d)) {
            run.progress("loading page...");
            ++run.pageno;
            // A JPEG page has no fax lines: decoding it would give an empty
            // page, so the run fails instead (the mixed road copies them).
            if (d.compression == 7) return 0;
            tiffpagereader_c reader;
            reader.bind(in.h, slot(in.h));
            if (!reader.decodepage()) return 0;
            if (!runoperations(run, &reader, d.yres, true)) return 0;
            run.progress("saving...");
            tiffpageinfo_s info = outinfo;
            // A page that is not written would be lost without a word.
            if (tiffAppendPage(out.h, &info) != 0) return 0;
            if (!writepagelines(out.h, &reader, run.option != 0, 0, -1)) return 0;
            ++run.written;
            run.progress("ready...");
        }
        // A page the engine could not read before the chain ended.
        if (pagesleft(in.h)) return 0;
    }
    int closed = 0;
    if (out.h >= 0) {
        closed = tiffCloseFile(out.h);
        out.h = -1;
    }
    return processed && run.written > 0 && closed == 0 ? 1 : 0;
}

bool anyotherpage(const char** inputs) {
    for (int i = 0; i < kMaxInputs && inputs[i]; ++i) {
        if (!ulvhlps::hlp_c::doesfileexist(inputs[i])) continue;
        TIFF* t = opentiffread(inputs[i]);
        if (!t) continue;
        bool other = false;
        do {
            std::uint16_t c = COMPRESSION_NONE;
            std::uint32_t options = 0;
            TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &c);
            if (c == COMPRESSION_CCITTFAX3) TIFFGetField(t, TIFFTAG_GROUP3OPTIONS, &options);
            other = !ownlinedecoder(c, static_cast<std::uint16_t>(options));
        } while (!other && TIFFReadDirectory(t) > 0);
        TIFFClose(t);
        if (other) return true;
    }
    return false;
}

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffProcessEx(const char** inputs, const char* output, const tiffop_s* ops, int option,
                              tiffprogress_f progress) {
    if (!inputs || !output || !ops) return 0;
    processrun_s run;
    run.inputs = inputs;
    run.ops = ops;
    run.option = option;
    run.progress = progress ? progress : noprogress;
    quietlibtiff();
    // The output may be one of the inputs: it is read before it is replaced.
    outputfile_c out(output, inputs[0]);
    if (!out.ok()) return 0;
    if (anyotherpage(inputs)) return finish(mixedroad(run, out.work()), out);
    for (int i = 0; i < kMaxInputs && inputs[i]; ++i) run.totalpages += tiffCountPages(inputs[i]);
    return finish(faxroad(run, out.work()), out);
}

BXPAGES_API int tiffProcess(const char* input, const char* output, const tiffop_s* ops, int option,
                            tiffprogress_f progress) {
    quietlibtiff();
    std::uint16_t compression = 0;
    if (input) {
        if (TIFF* t = opentiffread(input)) {
            TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
            TIFFClose(t);
        }
    }
    if (compression == COMPRESSION_CCITTFAX4) {
        if (!output || !ops) return 0;
        outputfile_c out(output, input);
        if (!out.ok()) return 0;
        return finish(group4road(input, out.work(), ops, progress ? progress : noprogress), out);
    }
    const char* list[2] = {input, nullptr};
    return tiffProcessEx(list, output, ops, option, progress);
}
