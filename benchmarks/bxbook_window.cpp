// bxbook's phone book page at the window (offscreen Qt, shown, every event
// handled) over a book of 100 and of 10,000 contacts: opening the page,
// adding one contact, deleting one, importing a contact list of 100 lines
// and one of as many lines as the book holds,
// taking as many contacts as the book holds from the gateway's address
// book, and the contact source's picker opening a folder of 100 and of
// 10,000 vCard files (read, model and dialog shown), in place and as the
// SMTP gateway's address book opens it from the page (the read off the GUI
// thread, its wait included). Beside each, the store's own work for the same
// action (list the book, add one contact), so the window's share shows.
//   build/benchmarks/bench_bxbook_window
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QDialog>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bxbook/bookids.h"
#include "bxbook/contactlist.h"
#include "bxbook/phonebookpage.h"
#include "bxbook/storedtext.h"
#include "cgw/gatewaybinder.h"
#include "fixtures.h"
#include "mapibook/pickerdialog.h"
#include "mapibook/pickermodel.h"
#include "mapibook/settings.h"
#include "mapibook/vcardsource.h"
#include "pagewidget.h"
#include "sandbox.h"
#include "ulvhlps/resource.h"
#include "w32/registry.h"
#include "w32/text.h"

namespace {

using bxtest::u16;

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_bxbook_window";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *a;
}

const char* const kLast[] = {"Smith", "Jones", "Müller", "García", "Smirnov", "Nguyen", "Brown", "Lee"};
const char* const kGroups[] = {"", "Sales", "Ops", "Board", ""};

bxbook::PhoneBookEntry contact(int i, const char* prefix = "First") {
    bxbook::PhoneBookEntry e;
    const std::string k = std::to_string(i);
    bxbook::setWide(e.firstName, u16(prefix + std::to_string((i * 7919) % 10007)));
    bxbook::setWide(e.lastName, u16(std::string(kLast[i % 8]) + k));
    bxbook::setWide(e.company, u16("Company " + std::to_string(i % 997)));
    bxbook::setWide(e.group, u16(kGroups[i % 5]));
    bxbook::setAnsi(e.faxNumber, "+44 20 " + k);
    bxbook::setAnsi(e.email, "c" + k + "@example.com");
    return e;
}

// The sandbox of the run, with the gateway's folder; removed at the exit.
ulvtest::Sandbox& sandbox() {
    static ulvtest::Sandbox box;
    static const bool ready = [] {
        ulvtest::writeFile(box.path("testgw/config"), "");
        box.setEnv("ULV_TESTGW_DIR", box.path("testgw"));
        return true;
    }();
    (void)ready;
    return box;
}

// A personal folder holding one book of n contacts, contact lists of 100
// and of n other contacts, and a folder of n vCard files (made when first asked).
class World {
public:
    explicit World(int n) : n_(n) {
        auto& box = sandbox();
        folder_ = box.path("books" + std::to_string(n));
        std::filesystem::create_directories(folder_);
        bookPath_ = folder_ + "/Big.fpb";
        bxbook::PhoneBookFile book;
        if (!book.Create(u16(bookPath_), u"Big")) return;
        for (int i = 0; i < n; ++i)
            if (!book.Add(contact(i))) return;
        pristine_ = ulvtest::readFile(bookPath_);
        // The list to import: 100 contacts exported from a book of their own.
        const std::string other = box.path("list" + std::to_string(n) + ".fpb");
        bxbook::PhoneBookFile list;
        if (!list.Create(u16(other), u"List")) return;
        for (int i = 0; i < 100; ++i)
            if (!list.Add(contact(i, "Imported"))) return;
        listPath_ = box.path("import" + std::to_string(n) + ".txt");
        bxbook::ContactListResult result;
        if (!bxbook::ExportContactList(list, u16(listPath_), result)) return;
        // And one as long as the book.
        std::vector<bxbook::PhoneBookEntry> more;
        for (int i = 100; i < n; ++i) more.push_back(contact(i, "Imported"));
        std::vector<std::uint32_t> indices;
        if (!more.empty() && list.AddBatch(more, indices) != more.size()) return;
        fullListPath_ = box.path("importall" + std::to_string(n) + ".txt");
        if (!bxbook::ExportContactList(list, u16(fullListPath_), result)) return;
        ok_ = true;
    }
    bool ok() const { return ok_; }
    int size() const { return n_; }
    const std::string& listPath() const { return listPath_; }
    const std::string& fullListPath() const { return fullListPath_; }
    // Points the personal folder at this world's.
    void choose() const {
        bxtest::setString(w32::HKEY_CURRENT_USER, u"Software\\Ulv Fax & Voice\\Brevonix Client\\Phone Book",
                          u"Personal", u16(folder_));
    }
    // The book back as it was made, in place (the page keeps its file).
    bool restore() const {
        const int fd = ::open(bookPath_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, pristine_.data(), pristine_.size()) == ssize_t(pristine_.size());
        return ::close(fd) == 0 && written;
    }
    const std::string& cards() {
        if (cards_.empty()) {
            const std::string dir = sandbox().path("cards" + std::to_string(n_));
            const std::string command = "/usr/bin/python3 '" ULV_SOURCE_DIR "/mapibook/tests/make_vcards.py' bulk '" +
                                        dir + "' " + std::to_string(n_);
            if (std::system(command.c_str()) == 0) cards_ = dir;
        }
        return cards_;
    }

private:
    int n_;
    std::string folder_, bookPath_, pristine_, listPath_, fullListPath_, cards_;
    bool ok_ = false;
};

World& world(int n) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& w = worlds[n];
    if (!w) w = std::make_unique<World>(n);
    return *w;
}

// The program's texts and icons, as bxbook shows them.
w32::HMODULE module() {
    static w32::HMODULE m = ulvhlps::res::loadmodule(ULV_PROGRAM_DIR "/bxbookres.res");
    return m;
}

// The page's dialogs answered at once: the new contact's texts, Yes, the list.
struct ScriptUi : bxbook::IPageUi {
    std::u16string importFile;
    int added = 0;
    bool editContact(bxbook::EditContactForm& form) override {
        form.firstName = u"Added";
        form.lastName = u16("Contact " + std::to_string(++added));
        form.faxNumber = u"+44 20 7946 0000";
        return true;
    }
    bool chooseGroup(const bxbook::GroupChooser&, std::u16string&) override { return false; }
    bool newPhoneBook(bxbook::NewPhoneBookForm&, bxbook::PhoneBookFile&) override { return false; }
    bool askYesNo(w32::UINT) override { return true; }
    std::optional<std::u16string> exportFileName() override { return std::nullopt; }
    std::optional<std::u16string> importFileName() override { return importFile; }
    void showError(const std::u16string&) override {}
};

// The page shown over a world's book.
struct Window {
    ScriptUi ui;
    std::unique_ptr<bxbookui::CPagePhoneBook> page;
    explicit Window(World& w, GatewayBinder* gateway = nullptr) {
        app();
        w.choose();
        page = std::make_unique<bxbookui::CPagePhoneBook>(module(), gateway, true);
        page->setUi(&ui);
        page->resize(640, 480);
        page->show();
        QApplication::processEvents();
        ui.importFile = u16(w.listPath());
    }
    void click(int id) {
        page->findChild<QPushButton*>(QStringLiteral("c%1").arg(id))->click();
        QApplication::processEvents();
    }
    // Back to the world's book as made, listed again (not timed).
    bool reset(World& w) {
        if (!w.restore()) return false;
        page->model().LoadPhoneBook();
        QApplication::processEvents();
        return true;
    }
};

#define NEEDS_WORLD(w)                                                  \
    World& w = world(static_cast<int>(state.range(0)));                 \
    if (!w.ok()) return state.SkipWithError("the fixture book could not be made")

void BM_StoreList(benchmark::State& state) {
    NEEDS_WORLD(w);
    w.choose();
    for (auto _ : state) {
        bxbook::PhoneBookFile book;
        std::size_t rows = 0;
        book.Open(u16(sandbox().path("books" + std::to_string(w.size()) + "/Big.fpb")));
        book.List([&](std::uint32_t, const bxbook::PhoneBookEntry&) { ++rows; });
        benchmark::DoNotOptimize(rows);
    }
}

// The page's model without widgets: the books found, the chosen one listed,
// grouped and sorted.
void BM_PageOpen(benchmark::State& state) {
    NEEDS_WORLD(w);
    w.choose();
    ScriptUi ui;
    std::size_t rows = 0;
    for (auto _ : state) {
        bxbook::PhoneBookPage page(ui, {}, nullptr, true);
        page.OnInitDialog();
        rows = page.rows().size();
    }
    state.counters["rows"] = double(rows);
}

void BM_WindowOpen(benchmark::State& state) {
    NEEDS_WORLD(w);
    std::size_t rows = 0;
    for (auto _ : state) {
        Window window(w);
        rows = window.page->model().rows().size();
        state.PauseTiming();
        window.page.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

void BM_StoreAdd(benchmark::State& state) {
    NEEDS_WORLD(w);
    bxbook::PhoneBookFile book;
    book.Open(u16(sandbox().path("books" + std::to_string(w.size()) + "/Big.fpb")));
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(book.Add(contact(++i, "Store")));
    w.restore();
}

void BM_WindowAdd(benchmark::State& state) {
    NEEDS_WORLD(w);
    Window window(w);
    for (auto _ : state) window.click(bxbook::cmd::kNewContactButton);
    state.counters["rows"] = double(window.page->model().rows().size());
    window.reset(w);
}

void BM_WindowDelete(benchmark::State& state) {
    NEEDS_WORLD(w);
    Window window(w);
    std::size_t row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto& model = window.page->model();
        if (model.rows().size() < 2 && !window.reset(w)) return state.SkipWithError("the book could not be reset");
        row = (row + 37) % model.rows().size();
        QAbstractItemView* list = window.page->list();
        list->selectionModel()->select(list->model()->index(int(row), 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QApplication::processEvents();
        state.ResumeTiming();
        window.click(bxbook::cmd::kDeleteButton);
    }
    state.counters["rows"] = double(window.page->model().rows().size());
    window.reset(w);
}

// The contact list at list imported into the world's book.
void importList(benchmark::State& state, World& w, const std::string& list) {
    Window window(w);
    window.ui.importFile = u16(list);
    for (auto _ : state) {
        state.PauseTiming();
        if (!window.reset(w)) return state.SkipWithError("the book could not be reset");
        state.ResumeTiming();
        window.page->model().OnImport();
        QApplication::processEvents();
    }
    state.counters["rows"] = double(window.page->model().rows().size());
    window.reset(w);
}

void BM_WindowImport(benchmark::State& state) {
    NEEDS_WORLD(w);
    importList(state, w, w.listPath());
}

// A contact list of as many lines as the book holds contacts.
void BM_WindowImportAll(benchmark::State& state) {
    NEEDS_WORLD(w);
    importList(state, w, w.fullListPath());
}

// As many contacts as the book holds taken from the gateway's address book
// (as the contact source's picker hands them over when all are chosen).
void BM_WindowGatewayTakeAll(benchmark::State& state) {
    NEEDS_WORLD(w);
    std::string config = "caps=5\n";
    for (int i = 0; i < w.size(); ++i)
        config += "contact=Gate" + std::to_string(i) + "|Way|Acme|Ops|+1 555 " + std::to_string(i) + "||\n";
    ulvtest::writeFile(sandbox().path("testgw/config"), config);
    GatewayBinder binder;
    if (binder.Load(u16(ULV_PROGRAM_DIR "/bxtestgw.cgw").c_str()) != 1)
        return state.SkipWithError("the test gateway could not be loaded");
    Window window(w, &binder);
    for (auto _ : state) {
        state.PauseTiming();
        if (!window.reset(w)) return state.SkipWithError("the book could not be reset");
        ulvtest::writeFile(sandbox().path("testgw/calls.jsonl"), "");
        state.ResumeTiming();
        window.page->model().OnGatewayAddressBook();
        QApplication::processEvents();
    }
    state.counters["rows"] = double(window.page->model().rows().size());
    window.page.reset();
    w.restore();
}

void BM_PickerOpen(benchmark::State& state) {
    NEEDS_WORLD(w);
    const std::string& cards = w.cards();
    if (cards.empty()) return state.SkipWithError("the vCard folder could not be written");
    app();
    int rows = 0;
    for (auto _ : state) {
        mapibook::VCardSource source(cards);
        mapibook::ContactBook book;
        std::string error;
        source.read("", book, error);
        mapibook::PickerModel model;
        model.setBook(std::move(book));
        mapibook::PickerDialog dialog(QStringLiteral("Contacts"), &model);
        dialog.show();
        QApplication::processEvents();
        rows = dialog.view()->model()->rowCount();
        state.PauseTiming();
        dialog.hide();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// Takes the contact source's picker once it has shown and the events of its
// showing are handled: notes the time and its rows, and closes it with
// nothing chosen.
class PickerTaker : public QObject {
public:
    PickerTaker() { app().installEventFilter(this); }
    ~PickerTaker() override { app().removeEventFilter(this); }
    std::optional<std::chrono::steady_clock::time_point> shownAt;
    int rows = 0;
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The picker comes from the contacts module's own copy of its class:
        // known by its list.
        auto* dialog = e->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        if (dialog && dialog->findChild<QTableView*>())
            QMetaObject::invokeMethod(
                dialog,
                [this, dialog] {
                    shownAt = std::chrono::steady_clock::now();
                    rows = dialog->findChild<QTableView*>()->model()->rowCount();
                    dialog->accept();
                },
                Qt::QueuedConnection);
        return false;
    }
};

// The page's gateway address book through the SMTP gateway and the
// contacts module over the vCard folder: from the command to the picker
// shown, what BM_PickerOpen measures in place plus the gateway's share and
// the wait for the read off the GUI thread.
void BM_GatewayPickerOpen(benchmark::State& state) {
    NEEDS_WORLD(w);
    const std::string& cards = w.cards();
    if (cards.empty()) return state.SkipWithError("the vCard folder could not be written");
    bxtest::setString(w32::HKEY_CURRENT_USER, mapibook::kSettingsKey, mapibook::kValueVCardPath, u16(cards));
    GatewayBinder binder;
    if (binder.Load(u16(ULV_PROGRAM_DIR "/bxsmtpgw.cgw").c_str()) != 1)
        return state.SkipWithError("the SMTP gateway could not be loaded");
    Window window(w, &binder);
    PickerTaker taker;
    for (auto _ : state) {
        taker.shownAt.reset();
        const auto start = std::chrono::steady_clock::now();
        window.page->model().OnGatewayAddressBook();
        if (!taker.shownAt) return state.SkipWithError("the picker did not show");
        state.SetIterationTime(std::chrono::duration<double>(*taker.shownAt - start).count());
    }
    state.counters["rows"] = taker.rows;
    window.page.reset();
    bxtest::setString(w32::HKEY_CURRENT_USER, mapibook::kSettingsKey, mapibook::kValueVCardPath, u"");
}

#define AT_BOTH_SIZES(bm) BENCHMARK(bm)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()
AT_BOTH_SIZES(BM_StoreList);
AT_BOTH_SIZES(BM_PageOpen);
AT_BOTH_SIZES(BM_WindowOpen);
AT_BOTH_SIZES(BM_StoreAdd);
AT_BOTH_SIZES(BM_WindowAdd)->Iterations(50);
AT_BOTH_SIZES(BM_WindowDelete)->Iterations(50);
AT_BOTH_SIZES(BM_WindowImport)->Iterations(10);
AT_BOTH_SIZES(BM_WindowImportAll)->Iterations(5);
AT_BOTH_SIZES(BM_WindowGatewayTakeAll)->Iterations(3);
AT_BOTH_SIZES(BM_PickerOpen)->Iterations(5);
BENCHMARK(BM_GatewayPickerOpen)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
