// The viewer's display offscreen over a 100-page fine fax (1728 x 2200 at
// 204 x 196 dpi): every page shown and painted in a view at 100 % against
// decoding the same pages with libtiff alone, and the thumbnail grid of all
// 100 pages painted. Counters: wall and CPU milliseconds per run and the
// ratio against libtiff.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "document.h"
#include "faxfiles.h"
#include "imgview.h"
#include "ulvimaging/imaging.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"

namespace {

constexpr int kPages = 100;

double wallms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double cpums() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_viewer";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

const std::string& fax() {
    static const std::string path = [] {
        char dir[] = "/tmp/bench_viewer.XXXXXX";
        const std::string folder = mkdtemp(dir) ? dir : "/tmp";
        std::vector<faxtest::Page> pages;
        for (int p = 0; p < kPages; ++p) {
            faxtest::Page page;
            page.width = 1728;
            page.height = 2200;
            page.yres = 196;
            page.lines = faxtest::randompage(2200, unsigned(p + 1));
            pages.push_back(std::move(page));
        }
        const std::string f = folder + "/fine100.tif";
        faxtest::writewithlibtiff(f, pages);
        return f;
    }();
    return path;
}

// A view of the fax; null when the layer cannot open it.
std::unique_ptr<viewerui::CImgviewView> openView(int width, int height) {
    app();
    auto doc = std::make_unique<viewerui::CImgviewDoc>();
    if (!doc->OnOpenDocument(fax())) return nullptr;
    // The screen as wide as the page: zoom 100 is the kit's scale 100.
    auto view = std::make_unique<viewerui::CImgviewView>(std::move(doc), nullptr, 1728);
    view->resize(width, height);
    view->show();
    QApplication::processEvents();
    return view;
}

QWidget* kitWidget(const viewerui::CImgviewView& view) {
    return vad32qq::windowwidget(qq_ViewGetWindow(view.viewHandle()));
}

// Every page decoded with libtiff alone into a strip buffer.
bool decodeWithLibtiff() {
    TIFF* t = TIFFOpen(fax().c_str(), "r");
    if (!t) return false;
    std::vector<unsigned char> buffer;
    int pages = 0;
    do {
        buffer.resize(std::size_t(TIFFStripSize(t)));
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s)
            if (TIFFReadEncodedStrip(t, s, buffer.data(), tsize_t(buffer.size())) < 0) {
                TIFFClose(t);
                return false;
            }
        ++pages;
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages == kPages;
}

void BM_ShowEveryPageAt100(benchmark::State& state) {
    auto view = openView(1000, 800);
    if (!view || view->pageCount() != kPages) {
        state.SkipWithError("cannot open the fax");
        return;
    }
    view->setZoom(100, false);
    QWidget* kit = kitWidget(*view);
    double wall = 0, cpu = 0, tiffWall = 0, tiffCpu = 0;
    for (auto _ : state) {
        double w0 = wallms(), c0 = cpums();
        for (int p = 1; p <= kPages; ++p) {
            view->showPage(p);
            if (kit) kit->repaint();
        }
        wall += wallms() - w0;
        cpu += cpums() - c0;
        w0 = wallms();
        c0 = cpums();
        if (!decodeWithLibtiff()) {
            state.SkipWithError("libtiff cannot decode the fax");
            return;
        }
        tiffWall += wallms() - w0;
        tiffCpu += cpums() - c0;
    }
    const double n = double(state.iterations());
    state.counters["view_ms"] = wall / n;
    state.counters["view_cpu_ms"] = cpu / n;
    state.counters["libtiff_ms"] = tiffWall / n;
    state.counters["libtiff_cpu_ms"] = tiffCpu / n;
    state.counters["ratio_cpu"] = tiffCpu > 0 ? cpu / tiffCpu : 0;
}
BENCHMARK(BM_ShowEveryPageAt100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_HundredThumbnails(benchmark::State& state) {
    // Ten columns and ten rows of pictures fit this client: one paint
    // shows all of them.
    auto view = openView(1460, 1960);
    if (!view || view->pageCount() != kPages) {
        state.SkipWithError("cannot open the fax");
        return;
    }
    QWidget* kit = kitWidget(*view);
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const double w0 = wallms(), c0 = cpums();
        view->setThumbnails(true);
        if (kit) kit->repaint();
        wall += wallms() - w0;
        cpu += cpums() - c0;
        state.PauseTiming();
        view->setThumbnails(false);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["grid_ms"] = wall / n;
    state.counters["grid_cpu_ms"] = cpu / n;
}
BENCHMARK(BM_HundredThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
