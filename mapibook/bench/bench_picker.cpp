// A folder of 10,000 vCards (one file each, written by python3-vobject, plus
// one malformed file) read into the picker model: the time from the folder
// to the rows the dialog shows. And what the GUI thread's wait for a read
// adds to it (offscreen Qt, the box of the picker): a read of 0, of 5 and of
// 400 ms (the box shown at 0.3 s) waited for with the box, beside the same
// read in place.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "mapibook/background.h"
#include "mapibook/log.h"
#include "mapibook/pickermodel.h"
#include "mapibook/vcardsource.h"
#include "mapibook/waitbox.h"

namespace {

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/bxaddrbk-bench-XXXXXX";
        if (::mkdtemp(pattern)) path = pattern;
        std::string command = "/usr/bin/python3 '" ULV_SOURCE_DIR "/mapibook/tests/make_vcards.py' bulk '" + path +
                              "/cards' 10000";
        ok = !path.empty() && std::system(command.c_str()) == 0;
    }
    ~Folder() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
    std::string path;
    bool ok = false;
};

void BM_TenThousandVCardsIntoThePicker(benchmark::State& state) {
    static Folder folder;
    if (!folder.ok) {
        state.SkipWithError("the fixture folder could not be written");
        return;
    }
    std::size_t malformed = 0;
    mapibook::setLogSink([&](const std::string& line) { malformed += line.rfind("Skipping a malformed", 0) == 0; });
    int rows = 0;
    for (auto _ : state) {
        mapibook::VCardSource source(folder.path + "/cards");
        mapibook::ContactBook book;
        std::string error;
        source.read("", book, error);
        mapibook::PickerModel model;
        model.setBook(std::move(book));
        rows = model.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    mapibook::setLogSink({});
    state.counters["rows"] = rows;
    state.counters["malformed_logged"] = static_cast<double>(malformed) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_TenThousandVCardsIntoThePicker)->Unit(benchmark::kMillisecond)->UseRealTime();

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_mapibook_picker";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *a;
}

// Stands in for a read of state.range(0) ms.
bool readFor(const benchmark::State& state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    return true;
}

void BM_ReadInPlace(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(readFor(state));
}

void BM_ReadWaitedForWithTheBox(benchmark::State& state) {
    app();
    mapibook::WaitBox box;
    for (auto _ : state) benchmark::DoNotOptimize(mapibook::runOffGuiThread([&] { return readFor(state); }, &box, [] {}));
}

BENCHMARK(BM_ReadInPlace)->Arg(0)->Arg(5)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadWaitedForWithTheBox)->Arg(0)->Arg(5)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
