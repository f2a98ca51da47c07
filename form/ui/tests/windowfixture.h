// What the window tests share: one QApplication under the offscreen
// platform, a sandbox with the test gateway configured, and a bound core.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backgroundcall.h"
#include "bxform/formcore.h"
#include "formfixture.h"
#include "testgateway_client.h"

namespace windowtest {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "bxform_windows";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        auto* p = new QApplication(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 9));
        return p;
    }();
    return *a;
}

// Arranges, before `start` is called, that once the call it makes is under
// way (its box shown) an event is posted to `window` and handled, `check`
// runs, and Cancel is pressed; then calls `start`. False when the box never
// showed or the window did not answer (both bounded).
inline bool cancelWhileRunning(QObject* window, const std::function<void()>& start,
                               const std::function<void()>& check = {}) {
    bool answered = false;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = QTest::qWaitFor([] {
            auto* box = bxformui::CBackgroundCall::current();
            return box && box->isVisible();
        }, 10000);
        if (!shown) return;
        QMetaObject::invokeMethod(window, [&] { answered = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&] { return answered; }, 5000)) return;
        if (check) check();
        if (auto* cancel = bxformui::CBackgroundCall::current()->findChild<QPushButton*>()) cancel->click();
    });
    start();
    return shown && answered;
}

// Waits (bounded) until no worker of a cancelled call runs any more.
inline bool workersEnded(int timeoutMs = 10000) {
    return QTest::qWaitFor([] { return bxformui::CBackgroundCall::running() == 0; }, timeoutMs);
}

struct WindowTest : ::testing::Test {
    ulvtest::Sandbox box;
    testgw::Control gw{box};
    formtest::RecordingUi ui;
    std::unique_ptr<bxform::CFormCore> core;

    // Configures the sandbox for a form (gateway at `gateway`, the test
    // gateway by default) and binds a core of the mode.
    void configure(const std::string& gateway = testgw::path()) {
        using namespace bxform;
        gw.configure({"description=Acme SMTP relay", "caps=0,4,6,7"});
        formtest::setDword("HKLM", keys::kClientConfig, u"InstallMode", 1);
        formtest::setString("HKLM", keys::kClientConfig, u"language", u"english");
        formtest::writeIni("bxclient.ini", "[Options]\nClientGateway=" + gateway + "\nName=ann\n");
        formtest::setString("HKCU", keys::kIntranet, u"sender", u"ann@example.com");
        formtest::setString("HKCU", keys::kIntranet, u"smtp", u"127.0.0.1");
        formtest::setDword("HKCU", keys::kCpHistory, u"CPEnabled", 0);
    }
    void open(int sms, bool configured = false) {
        app();
        if (!configured) configure();
        core = std::make_unique<bxform::CFormCore>(ui, nullptr, sms);
        ASSERT_TRUE(core->loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
        core->shared->SetSmsMode(sms);
        ASSERT_EQ(core->bind(), 1);
    }
};

}  // namespace windowtest
