// A phone book of 10,000 contacts on the page: opening it (read, groups,
// rows, sort), selecting by a search text, showing one group, sorting by a
// column, and one edit, which rewrites one 705-byte slot, not the file; then
// the same book on the page's widgets (offscreen Qt, shown and painted): a
// search keystroke, select all and a sort by a column.
// Run pinned to one core: taskset -c 0 build/benchmarks/bench_bxbook_page
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <filesystem>
#include <string>

#include "bxbook/bookids.h"
#include "bxbook/phonebookpage.h"
#include "pagewidget.h"
#include "bxbook/storedtext.h"
#include "w32/text.h"

namespace {

// Times the phone book page against one temporary book that is built on first use and shared by
// all benchmarks. Each benchmark asks world().ok before anything else, because that call also
// points the environment at the sandbox, which has to happen before a page or the QApplication is
// made. The first group drives the page's logic directly, with an interface that declines every
// question; the second drives the widgets and pumps Qt's events inside the timing. Set-up stays
// outside the timed loops, and the counters show what the last state was. The edit benchmark
// really changes the shared file, but only one contact's company.
struct NoUi : bxbook::IPageUi {
    bool editContact(bxbook::EditContactForm&) override { return false; }
    bool chooseGroup(const bxbook::GroupChooser&, std::u16string&) override { return false; }
    bool newPhoneBook(bxbook::NewPhoneBookForm&, bxbook::PhoneBookFile&) override { return false; }
    bool askYesNo(w32::UINT) override { return false; }
    std::optional<std::u16string> exportFileName() override { return std::nullopt; }
    std::optional<std::u16string> importFileName() override { return std::nullopt; }
    void showError(const std::u16string&) override {}
};

// "smi" begins Smith and Smirnov, two of the eight, so 2,500 of the 10,000 last names start with
// it; "jon" begins only Jones, 1,250.
const char* const kLast[] = {"Smith", "Jones", "Müller", "García", "Smirnov", "Nguyen", "Brown", "Lee"};
// Two of the five are empty, so 4,000 contacts have no group and the three named groups hold 2,000
// each.
const char* const kGroups[] = {"", "Sales", "Ops", "Board", ""};

// A sandbox with a personal folder holding one book of 10,000 contacts.
class World {
public:
    // Any failure returns early with ok still false, and the benchmarks then skip. mkdtemp writes
    // the final name into pattern, which is why it is a writable array.
    World() {
        char pattern[] = "/tmp/bxbook-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        dir = pattern;
        for (const char* v : {"ULV_ROOT", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            std::string sub = dir + "/" + v;
            std::filesystem::create_directories(sub);
            // Sets mode 0700 whatever the umask left; the XDG rules ask this of the runtime
            // folder.
            std::filesystem::permissions(sub, std::filesystem::perms::owner_all);
            ::setenv(v, sub.c_str(), 1);
        }
        std::string folder = dir + "/XDG_DATA_HOME/ulv/Phonebks";
        std::filesystem::create_directories(folder);
        bxbook::PhoneBookFile book;
        if (!book.Create(w32::text::utf8ToUtf16(folder + "/Big.fpb"), u"Big")) return;
        for (int i = 0; i < 10000; ++i) {
            bxbook::PhoneBookEntry e;
            const std::string k = std::to_string(i);
            // 7919 shares no factor with 10,000, so each number from 0 to 9999 comes up once, out
            // of order: i = 1, 2, 3 give 7919, 5838, 3757. The largest product, about 79 million,
            // fits an int.
            bxbook::setWide(e.firstName, w32::text::utf8ToUtf16("First" + std::to_string((i * 7919) % 10000)));
            bxbook::setWide(e.lastName, w32::text::utf8ToUtf16(std::string(kLast[i % 8]) + k));
            bxbook::setWide(e.company, w32::text::utf8ToUtf16("Company " + std::to_string(i % 997)));
            bxbook::setWide(e.group, w32::text::utf8ToUtf16(kGroups[i % 5]));
            bxbook::setAnsi(e.faxNumber, "+44 20 " + k);
            bxbook::setAnsi(e.email, "c" + k + "@example.com");
            // Add returns the slot index, counted from 1, so 0 can only mean failure.
            if (!book.Add(e)) return;
        }
        ok = true;
    }
    // dir is set as soon as the folder exists, so a half-built sandbox is removed too.
    ~World() {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string dir;
    bool ok = false;
};

// The library may call a benchmark function several times to settle its iteration count; the
// static keeps the book from being rebuilt each time.
World& world() {
    static World w;
    return w;
}

struct Page {
    NoUi ui;
    // Declared after ui because members are initialised in that order and the page is given ui.
    // The lambda answers every string number with the same text, so no resource module is needed.
    bxbook::PhoneBookPage page{ui, [](w32::UINT) { return std::u16string(u"(all)"); }, nullptr, true};
    Page() { page.OnInitDialog(); }
};

void BM_OpenTenThousand(benchmark::State& state) {
    if (!world().ok) return state.SkipWithError("no fixture book");
    Page p;
    for (auto _ : state) benchmark::DoNotOptimize(p.page.LoadPhoneBook());
    state.counters["rows"] = static_cast<double>(p.page.rows().size());
}
BENCHMARK(BM_OpenTenThousand)->Unit(benchmark::kMillisecond);

void BM_SearchText(benchmark::State& state) {
    if (!world().ok) return state.SkipWithError("no fixture book");
    Page p;
    for (auto _ : state) benchmark::DoNotOptimize(p.page.OnSearchChanged(u"smi", 1));
    state.counters["selected"] = p.page.selectedCount();
}
BENCHMARK(BM_SearchText)->Unit(benchmark::kMillisecond);

void BM_ShowOneGroup(benchmark::State& state) {
    if (!world().ok) return state.SkipWithError("no fixture book");
    Page p;
    for (auto _ : state) p.page.OnGroupChanged(1);
    state.counters["rows"] = static_cast<double>(p.page.rows().size());
}
BENCHMARK(BM_ShowOneGroup)->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& state) {
    if (!world().ok) return state.SkipWithError("no fixture book");
    Page p;
    int column = 0;
    // Cycles through columns 0, 1, 2, 3, so no two sorts in a row use the same column.
    for (auto _ : state) p.page.OnColumnClick(column++ % 4);
}
BENCHMARK(BM_SortByColumn)->Unit(benchmark::kMillisecond);

void BM_EditOneContact(benchmark::State& state) {
    if (!world().ok) return state.SkipWithError("no fixture book");
    Page p;
    auto& store = p.page.store();
    const auto& row = p.page.rows()[5000];
    const std::uint32_t index = row.index;
    // A copy, since it has to follow the slot's content from edit to edit.
    bxbook::PhoneBookEntry listed = row.entry;
    const std::uint64_t before = store.bytesWritten();
    std::uint64_t edits = 0;
    for (auto _ : state) {
        bxbook::PhoneBookEntry changed = listed;
        // Edit 0 writes "Edited B", edit 1 "Edited A", and so on, so each edit differs from the
        // one before.
        bxbook::setWide(changed.company, edits % 2 ? u"Edited A" : u"Edited B");
        if (!store.Update(changed, index, &listed)) return state.SkipWithError("update refused");
        // The next Update is refused unless the slot still holds listed, so listed must become the
        // entry in its stored form after every edit.
        listed = bxbook::storedForm(changed);
        ++edits;
    }
    state.counters["bytes_per_edit"] = static_cast<double>(store.bytesWritten() - before) / static_cast<double>(edits);
    // Header plus 10,000 slots, 7,050,324 bytes, to set against bytes_per_edit.
    state.counters["file_bytes"] = 324.0 + 10000.0 * 705.0;
}
BENCHMARK(BM_EditOneContact)->Unit(benchmark::kMicrosecond);

QApplication& app() {
    // QApplication keeps a reference to argc and uses argv for its whole life, so both must
    // outlive it.
    static int argc = 1;
    static char name[] = "bench_bxbook_page";
    static char* argv[] = {name, nullptr};
    // Made once, as Qt allows a single application object; the platform variable must be set
    // before the constructor reads it.
    static QApplication* a = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *a;
}

// The page's widgets over the big book, shown, searching by last name.
struct View {
    bxbookui::CPagePhoneBook page{nullptr, nullptr, true};
    View() {
        page.resize(640, 480);
        page.show();
        // Controls are found by object name, "c" and the control number; 1053 is
        // ctl::kSearchColumn.
        page.findChild<QComboBox*>(QStringLiteral("c1053"))->setCurrentIndex(1);
        QApplication::processEvents();
    }
};

void BM_ViewSearchKeystroke(benchmark::State& state) {
    if (!world().ok) return state.SkipWithError("no fixture book");
    app();
    View v;
    int n = 0;
    for (auto _ : state) {
        // The text alternates, "smi" first, because QLineEdit signals no change when given the
        // text it already holds.
        v.page.searchEdit()->setText(n++ % 2 ? QStringLiteral("jon") : QStringLiteral("smi"));
        QApplication::processEvents();
    }
    state.counters["rows"] = v.page.list()->model()->rowCount();
    // Reflects the last text set: an odd number of iterations ends on "smi", an even one on "jon".
    state.counters["selected"] = v.page.model().selectedCount();
}
BENCHMARK(BM_ViewSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_ViewSelectAll(benchmark::State& state) {
    if (!world().ok) return state.SkipWithError("no fixture book");
    app();
    View v;
    auto* selectAll = v.page.findChild<QPushButton*>(QStringLiteral("c%1").arg(bxbook::cmd::kSelectAll));
    for (auto _ : state) {
        state.PauseTiming();
        v.page.searchEdit()->setText(QStringLiteral("smi"));  // scattered rows selected before
        QApplication::processEvents();
        state.ResumeTiming();
        selectAll->click();
        QApplication::processEvents();
    }
    state.counters["selected"] = v.page.model().selectedCount();
}
BENCHMARK(BM_ViewSelectAll)->Unit(benchmark::kMillisecond);

void BM_ViewSortByColumn(benchmark::State& state) {
    if (!world().ok) return state.SkipWithError("no fixture book");
    app();
    View v;
    v.page.searchEdit()->setText(QStringLiteral("smi"));
    int column = 0;
    for (auto _ : state) {
        // Emitting the header's own signal reaches the connected slots without a simulated mouse
        // event.
        emit v.page.list()->header()->sectionClicked(column++ % 4);
        QApplication::processEvents();
    }
    state.counters["rows"] = v.page.list()->model()->rowCount();
}
BENCHMARK(BM_ViewSortByColumn)->Unit(benchmark::kMillisecond);

}  // namespace
