// bxaddrbk.so as a gateway uses it: loaded by path, both entry points found
// by name, the check against the settings, and a whole selection through
// the picker over a vCard folder under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "bxaddrbk.h"
#include "fixtures.h"
#include "mapibook/settings.h"
#include "w32/module.h"
#include "w32/text.h"

namespace {

std::vector<std::string> g_calls;

int collect(const MapiRecipientRecord* r, void*) {
    EXPECT_EQ(r->size, sizeof(MapiRecipientRecord));
    g_calls.push_back(w32::text::utf16ToUtf8(r->surname ? r->surname : u"-") + "/" + (r->faxNumber ? r->faxNumber : "-"));
    return 1;
}

class Module : public testing::Test {
protected:
    void SetUp() override {
        module = w32::LoadLibraryA(BXADDRBK_MODULE);
        ASSERT_NE(module, nullptr);
        check = reinterpret_cast<BXABCheckMapi_fn>(w32::GetProcAddress(module, "BXABCheckMapi"));
        select = reinterpret_cast<BXABSelectRec_fn>(w32::GetProcAddress(module, "BXABSelectRec"));
        ASSERT_TRUE(check && select);
        g_calls.clear();
    }
    void TearDown() override {
        if (module) w32::FreeLibrary(module);
    }
    ulvtest::Sandbox sandbox;
    w32::HMODULE module = nullptr;
    BXABCheckMapi_fn check = nullptr;
    BXABSelectRec_fn select = nullptr;
};

TEST_F(Module, HidesItsInnerFunctions) {
    for (const char* inner : {"_ZN8mapibook11parseVCardsESt17basic_string_viewIcSt11char_traitsIcEERKNSt7__cxx1112"
                              "basic_stringIcS2_SaIcEEERKNS_11VCardLimitsE",
                              "_ZN8mapibook7logTextEPKcz"})
        EXPECT_EQ(w32::GetProcAddress(module, inner), nullptr) << inner;
}

TEST_F(Module, CheckFollowsTheSettings) {
    EXPECT_EQ(check(), 0);
    mbtest::setSetting(mapibook::kValueVCardPath, mbtest::fixtureSet(sandbox));
    EXPECT_EQ(check(), 1);
    mbtest::setSetting(mapibook::kValueVCardPath, sandbox.path("gone"));
    EXPECT_EQ(check(), 0);
}

TEST_F(Module, WithoutCallbackNothingIsDone) {
    mbtest::setSetting(mapibook::kValueVCardPath, mbtest::fixtureSet(sandbox));
    EXPECT_EQ(select(0, "caption", nullptr, nullptr, 0), BXAB_E_NOCALLBACK);
}

// A failed read tells its reason: each source that could not be read, by
// name, with what went wrong; a selection that did not fail tells none.
TEST_F(Module, AFailedReadLeavesItsReason) {
    auto lastError = reinterpret_cast<BXABLastError_fn>(w32::GetProcAddress(module, "BXABLastError"));
    ASSERT_NE(lastError, nullptr);
    EXPECT_STREQ(lastError(), "");
    mbtest::setSetting(mapibook::kValueLdapUri, "ldap://127.0.0.1:1");
    EXPECT_EQ(select(0, "caption", collect, nullptr, 0), BXAB_E_FAILED);
    EXPECT_STREQ(lastError(), "ldap://127.0.0.1:1: Can't contact LDAP server");
    mbtest::setSetting(mapibook::kValueLdapUri, "");
    EXPECT_EQ(select(0, "caption", nullptr, nullptr, 0), BXAB_E_NOCALLBACK);
    EXPECT_STREQ(lastError(), "");
}

// A host without a Qt application: the module makes one for the call and
// removes it again; without any display it fails instead of ending the host.
TEST_F(Module, WithoutAnApplicationTheModuleMakesItsOwn) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "an application exists in this process";
    mbtest::setSetting(mapibook::kValueVCardPath, mbtest::fixtureSet(sandbox));
    const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen";
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) ::unsetenv(name);
    EXPECT_EQ(select(0, "caption", collect, nullptr, 0), BXAB_E_FAILED);
    EXPECT_TRUE(g_calls.empty());
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);

    // Plays the user once the module's application runs: the first row, OK.
    std::atomic<bool> stop{false};
    std::string caption;
    std::thread user([&] {
        for (int i = 0; i < 2000 && !stop && !QCoreApplication::instance(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        auto accept = std::make_shared<std::function<void()>>();
        *accept = [accept, &caption] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return QTimer::singleShot(10, *accept);
            caption = dialog->windowTitle().toStdString();
            auto* view = dialog->findChild<QTableView*>();
            view->selectionModel()->select(view->model()->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QMetaObject::invokeMethod(dialog, "accept");
        };
        QMetaObject::invokeMethod(app, [accept] { (*accept)(); }, Qt::QueuedConnection);
    });
    const int result = select(0, "Windowless", collect, nullptr, 0);
    stop = true;
    user.join();
    EXPECT_EQ(result, BXAB_OK);
    EXPECT_EQ(caption, "Windowless");
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);  // gone with the call
}

// Runs `act` once the picker shows. The contacts are read off the GUI
// thread while its events go on, so the first turn of the event loop may
// come before the picker exists.
void whenPickerShows(std::function<void(QWidget*, QTableView*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        auto* view = dialog ? dialog->findChild<QTableView*>() : nullptr;
        if (!view) return;
        poll->stop();
        poll->deleteLater();
        act(dialog, view);
    });
    poll->start(10);
}

TEST_F(Module, PickerOverAVCardFolderDeliversTheChosenContacts) {
    static int argc = 1;
    static char name[] = "mapibook_exports";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    mbtest::setSetting(mapibook::kValueVCardPath, mbtest::fixtureSet(sandbox));

    std::string caption;
    int rows = 0;
    whenPickerShows([&](QWidget* dialog, QTableView* view) {
        caption = dialog->windowTitle().toStdString();
        rows = view->model()->rowCount();
        // Alice (row 0) and the team (Alice, Bob and an unknown member).
        for (int r = 0; r < rows; ++r) {
            QString n = view->model()->index(r, 0).data().toString();
            if (n == QString::fromUtf8("Alice Ärger") || n.startsWith(QStringLiteral("Team ")))
                view->selectionModel()->select(view->model()->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(select(0, "Select Outlook contacts...", collect, nullptr, 1), BXAB_OK);
    EXPECT_EQ(caption, "Select Outlook contacts...");
    EXPECT_EQ(rows, 31);
    // The mobile switch was on: Alice's mobile, Bob has none.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Ärger/+49 170 3333", "Ärger/+49 170 3333", "Builder/-"}));

    whenPickerShows([](QWidget* dialog, QTableView*) { QMetaObject::invokeMethod(dialog, "reject"); });
    EXPECT_EQ(select(0, "Again", collect, nullptr, 0), BXAB_OK);
    EXPECT_EQ(g_calls.size(), 3u);  // cancelled: no callback
}

}  // namespace
