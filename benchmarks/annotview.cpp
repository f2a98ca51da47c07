// The annotated views' speed, under the offscreen platform: copying and
// pasting 1,000 selected objects through the annotation clipboard, one tool
// mode switch over 30 views, and a whole fine page (1728 x 2200) with 100
// annotations painted at 100 % against the same page bare in the same run.
// Counters are medians in milliseconds of thread CPU time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "faxfiles.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "vad32qq/clipboard.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"

namespace {

// The clock counts only the calling thread, so differences between two calls leave out time spent
// asleep and work done on other threads. A reading of 2 s and 500,000 ns becomes 2000.5.
double cpums() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The vector is taken by value, so sorting leaves the caller's samples in the order they were
// measured. An even count gives the upper of the two middle values: 60 samples return index 30, 15
// return index 7. No samples give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// QApplication keeps a reference to argc and uses argv for its whole life, hence the statics. The
// object is created on the first call and never deleted.
QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_annotview";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        // The last argument 0 keeps a platform already set in the environment. This has to come
        // before the constructor below, which reads the variable.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *a;
}

// The owner of every view: notifications are dropped.
class Owner : public QWidget {
protected:
    bool event(QEvent* e) override {
        return e->type() == vad32qq::ViewMessage::eventType() ? true : QWidget::event(e);
    }
};

Owner& owner() {
    // The comma operator runs app() first, because a QWidget cannot be constructed before the
    // QApplication exists.
    static Owner* o = (app(), new Owner);
    return *o;
}

// A clipboard in memory, as the layer's blocks reach it.
class MemoryClipboard : public vad32qq::Clipboard {
public:
    bool hasformat(const std::string& mime) override { return items_.count(mime) != 0; }
    bool data(const std::string& mime, std::vector<std::uint8_t>& out) override {
        const auto it = items_.find(mime);
        if (it == items_.end()) return false;
        out = it->second;
        return true;
    }
    // Setting replaces everything held, so at most one format is present at a time and an earlier
    // copy under another name does not linger.
    bool setdata(const std::string& mime, const std::vector<std::uint8_t>& bytes) override {
        items_.clear();
        items_[mime] = bytes;
        return true;
    }
    bool clear() override {
        items_.clear();
        return true;
    }

private:
    std::map<std::string, std::vector<std::uint8_t>> items_;
};

const std::string& folder() {
    static const std::string d = [] {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char dir[] = "/tmp/bench_annotview.XXXXXX";
        return std::string(mkdtemp(dir) ? dir : "/tmp");
    }();
    return d;
}

// A fine fax page of text-like lines, written once per name.
std::int16_t openpage(const std::string& name) {
    const std::string path = folder() + "/" + name;
    faxtest::Page page;
    page.width = 1728;
    page.height = 2200;
    page.yres = 196;
    page.lines = faxtest::randompage(2200, 7);
    faxtest::writewithlibtiff(path, {page});
    // The buffer starts zeroed and the copy stops one byte short of its end, so the name is
    // terminated even when the path fills it.
    char buffer[QQ_NAME_BUFFER] = {};
    std::strncpy(buffer, path.c_str(), sizeof buffer - 1);
    return qq_AnnOpenFile(0, buffer, 1, 1);
}

// A view of the whole page at 100 %, without scroll bars.
std::int16_t openview(std::int16_t image, int w = 1728, int h = 2200) {
    const std::int16_t v = qq_ViewOpen(vad32qq::windowid(&owner()), 0, 0, 0, w, h, 0);
    qq_ViewSetScrollBars(v, 0, 0);
    qq_ViewSetIdx(v, image, 0);
    return v;
}

// Rectangles, highlights, circles, arrows and short notes spread over the page.
void addmixed(std::int16_t session, int i, int size) {
    // The multipliers scatter the objects and the remainders keep each box on the page. With i = 1
    // and size 60, x is 7919 % 1668 = 1247 and y is 104729 % 2140 = 2009, so the box runs to right
    // 1306 and bottom 2039.
    const int x = (i * 7919) % (1728 - size), y = (i * 104729) % (2200 - size);
    _ann_base_record_struct b{};
    // Called after the defaults are fetched, since those calls are handed b as well and could
    // overwrite a position set earlier.
    const auto place = [&] { b.left = x, b.top = y, b.right = x + size - 1, b.bottom = y + size / 2; };
    switch (i % 5) {
        case 0:
        case 1: {
            _ann_rect_record_struct r{};
            an_GetRectDefaultObj(session, &b, &r);
            // Both kinds share the rectangle record: remainder 0 becomes a filled highlight,
            // remainder 1 an unfilled rectangle.
            b.type = i % 5 == 0 ? ANN_TYPE_HILITE : ANN_TYPE_RECT;
            r.filled = i % 5 == 0;
            place();
            an_AddRectObj(session, 0, &b, &r);
            break;
        }
        case 2: {
            _ann_circ_record_struct r{};
            an_GetCircDefaultObj(session, &b, &r);
            place();
            an_AddCircObj(session, 0, &b, &r);
            break;
        }
        case 3: {
            _ann_arow_record_struct r{};
            an_GetArowDefaultObj(session, &b, &r);
            place();
            an_AddArowObj(session, 0, &b, &r);
            break;
        }
        default: {
            _ann_post_record_struct r{};
            an_GetPostDefaultObj(session, &b, &r);
            place();
            an_AddPostObj(session, 0, &b, &r, "Please call back\r\nbefore noon");
            break;
        }
    }
}

int selectall(std::int16_t session) {
    an_EnterSelectMode(session, 0);
    // Right and bottom are the last column and row of the 1728 x 2200 page. The boxes from
    // addmixed end at column 1726 at most, so the region covers them all.
    const std::int32_t all[4] = {0, 0, 1727, 2199};
    return an_SelectRegion(session, 0, all);
}

// Deletes every object after the first `keep`.
void trim(std::int16_t view, int keep) {
    std::vector<std::uint32_t> extra;
    _ann_base_record_struct b{};
    int n = 0;
    // Handles are gathered first and deleted after the walk, so no deletion disturbs the walk's
    // position. With keep at 1000, the 1001st object is the first one gathered.
    for (std::uint32_t o = qq_ViewAnnGetFirstBase(view, &b); o; o = qq_ViewAnnGetNextBase(view, &b))
        if (n++ >= keep) extra.push_back(o);
    for (std::uint32_t o : extra) qq_ViewAnnDeleteAnnotation(view, o);
}

void CopyPaste1000(benchmark::State& state) {
    MemoryClipboard clip;
    // The clipboard is a local of this function, so the layer's pointer to it is reset to null
    // before the function returns.
    vad32qq::setclipboard(&clip);
    const std::int16_t img = openpage("copy.tif");
    const std::int16_t view = openview(img, 800, 600);
    const std::int16_t s = qq_AnnGetHandle(img);
    for (int i = 0; i < 1000; ++i) addmixed(s, i, 60);
    std::vector<double> copy, paste, both;
    for (auto _ : state) {
        if (selectall(s) != 1000) state.SkipWithError("not 1,000 selected");
        const double t0 = cpums();
        const int copied = qq_ViewCopyAnnotations(view);
        const double t1 = cpums();
        qq_ViewAnnPaste(view);
        const double t2 = cpums();
        if (copied != 1000) state.SkipWithError("not 1,000 copied");
        copy.push_back(t1 - t0);
        paste.push_back(t2 - t1);
        both.push_back(t2 - t0);
        // Removes what the paste added, so the next round again selects exactly 1,000. This and
        // the event handling fall after t2 and so stay out of the three counters.
        trim(view, 1000);
        QApplication::processEvents();
    }
    state.counters["copy_ms"] = median(copy);
    state.counters["paste_ms"] = median(paste);
    state.counters["copy_paste_ms"] = median(both);
    qq_ViewClose(view);
    qq_AnnCloseFile(img, 0);
    vad32qq::setclipboard(nullptr);
}
BENCHMARK(CopyPaste1000)->Iterations(15)->Unit(benchmark::kMillisecond);

// Ten annotated images (a process has ten sessions), three views each.
void SetMode30Views(benchmark::State& state) {
    std::vector<std::int16_t> images, views;
    for (int i = 0; i < 10; ++i) images.push_back(openpage("mode" + std::to_string(i) + ".tif"));
    // Integer division gives views 0 to 2 the first image and views 27 to 29 the last.
    for (int i = 0; i < 30; ++i) views.push_back(openview(images[static_cast<std::size_t>(i / 3)], 400, 300));
    const std::int16_t modes[] = {QQ_MODE_RECT, QQ_MODE_PICK, QQ_MODE_HIGHLITE, QQ_MODE_WHITEOUT, QQ_MODE_SELECT,
                                  QQ_MODE_TEXT};
    std::vector<double> t;
    int k = 0;
    for (auto _ : state) {
        const std::int16_t mode = modes[k++ % 6];
        const double t0 = cpums();
        // k has already been advanced, so the first round sets modes[0] through view 1. Over 60
        // rounds each view is used twice.
        qq_ViewSetMode(views[static_cast<std::size_t>(k % 30)], mode);
        t.push_back(cpums() - t0);
        // The mode is read from the last view, whichever view it was set through, which checks
        // that the switch reached views of other images.
        if (qq_ViewGetMode(views[29]) != mode) state.SkipWithError("a view kept its mode");
        QApplication::processEvents();
    }
    state.counters["setmode_ms"] = median(t);
    for (std::int16_t v : views) qq_ViewClose(v);
    for (std::int16_t i : images) qq_AnnCloseFile(i, 0);
}
BENCHMARK(SetMode30Views)->Iterations(60)->Unit(benchmark::kMillisecond);

// The view's whole paint (page and annotations into its back buffer) of the
// annotated page and of the same page bare, alternately.
void PaintFinePage100(benchmark::State& state) {
    // Two files with separate sessions, so annotations added to one do not appear on the other.
    const std::int16_t marked = openpage("marked.tif"), bare = openpage("bare.tif");
    const std::int16_t vm = openview(marked), vb = openview(bare);
    const std::int16_t s = qq_AnnGetHandle(marked);
    for (int i = 0; i < 100; ++i) addmixed(s, i, 160);
    double t0 = cpums();
    // The first paint has its own counter, and the bare view is also painted once below, so
    // neither view's first paint enters the medians.
    qq_ViewRepaintRgn(vm, nullptr, 0);
    state.counters["first_paint_ms"] = cpums() - t0;
    qq_ViewRepaintRgn(vb, nullptr, 0);
    const auto shot = [](std::int16_t v) { return vad32qq::windowwidget(qq_ViewGetWindow(v))->grab().toImage(); };
    // Identical pictures would mean the loop compares two bare pages, making the ratio
    // meaningless.
    if (shot(vm) == shot(vb)) state.SkipWithError("the annotations were not painted");
    std::vector<double> painted, plain, ratio;
    for (auto _ : state) {
        t0 = cpums();
        qq_ViewRepaintRgn(vm, nullptr, 0);
        const double p = cpums() - t0;
        t0 = cpums();
        qq_ViewRepaintRgn(vb, nullptr, 0);
        const double q = cpums() - t0;
        painted.push_back(p);
        plain.push_back(q);
        // The ratio is taken per pair of neighbouring paints, so a slow spell affects both halves.
        // Its median can therefore differ from paint_ms divided by bare_ms. A zero reading for the
        // bare page records 0 instead of dividing.
        ratio.push_back(q > 0 ? p / q : 0);
    }
    state.counters["paint_ms"] = median(painted);
    state.counters["bare_ms"] = median(plain);
    state.counters["ratio"] = median(ratio);
    qq_ViewClose(vm);
    qq_ViewClose(vb);
    qq_AnnCloseFile(marked, 0);
    qq_AnnCloseFile(bare, 0);
}
BENCHMARK(PaintFinePage100)->Iterations(25)->Unit(benchmark::kMillisecond);

}  // namespace
