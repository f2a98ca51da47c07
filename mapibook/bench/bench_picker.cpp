// A folder of 10,000 vCards (one file each, written by python3-vobject, plus
// one malformed file) read into the picker model: the time from the folder
// to the rows the dialog shows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mapibook/log.h"
#include "mapibook/pickermodel.h"
#include "mapibook/vcardsource.h"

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

}  // namespace
