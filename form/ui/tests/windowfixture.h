// What the window tests share: one QApplication under the offscreen
// platform, a sandbox with the test gateway configured, and a bound core.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <memory>
#include <string>
#include <vector>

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
