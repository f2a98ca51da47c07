// What the options sheet's window tests share: a core bound to a copy of the
// test gateway in the sandbox's program folder, and the server connection
// page of a shown sheet set up for a connection test that stalls on demand.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <memory>
#include <string>

#include "bindingdialogs.h"
#include "bxform/formcore.h"
#include "formfixture.h"
#include "optionfixture.h"
#include "optionsheet.h"
#include "testgateway_client.h"
#include "windowfixture.h"
#include "w32/text.h"

namespace sheettest {

using namespace bxform;
using bxformui::CFaxOptPropSheet;
using windowtest::app;

inline std::u16string w(const std::string& s) { return w32::text::utf8ToUtf16(s); }

template <class T>
T* control(QWidget* page, int id) {
    auto* c = page->findChild<T*>(QStringLiteral("c%1").arg(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
}

struct SheetTest : ::testing::Test {
    ulvtest::Sandbox box;
    testgw::Control gw{box};
    formtest::ProgramFolder prog{box};
    formtest::RecordingUi ui;
    bxformui::QtBindingDialogs dialogs;
    std::unique_ptr<CFormCore> core;

    // Bound to a copy of the test gateway named `file`, described as given.
    void open(const std::string& file, const std::string& description, int onlineFlag = 0) {
        app();
        gw.configure({"description=" + description, "caps=0,2,4,6,7"});
        formtest::setDword("HKLM", keys::kClientConfig, u"InstallMode", 1);
        formtest::setString("HKCU", keys::kClient, u"clientgateway", w(prog.addGateway(file)));
        formtest::setString("HKCU", keys::kIntranet, u"sender", u"ann@example.com");
        formtest::setString("HKCU", keys::kIntranet, u"smtp", u"mail.example.com");
        formtest::setDword("HKCU", keys::kIntranet, u"smtpport", 25);
        for (const char16_t* v : {u"smtp_account", u"smtp_password"}) formtest::setString("HKCU", keys::kIntranet, v, u"");
        for (const char16_t* v : {u"smtp_usessl", u"smtp_useauth", u"smtp_usespa"})
            formtest::setDword("HKCU", keys::kIntranet, v, 0);
        core = std::make_unique<CFormCore>(ui, &dialogs, 0);
        dialogs.attach(core.get());
        core->programFolder = prog.dir();
        core->onlineFlag = onlineFlag;
        core->binding->setProgramFolder(prog.dir());
        ASSERT_TRUE(core->loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
        ASSERT_EQ(core->bind(), 1);
    }
    std::u16string text(w32::UINT id) const { return core->resources.text(id); }
    // The server page of a shown sheet, filled in for a connection test
    // whose gateway stalls while the file `stall` exists.
    QWidget* serverPageWithStallingTest(CFaxOptPropSheet& sheet, const std::string& stall) {
        sheet.SetupPages(false);
        sheet.show();
        auto* page = sheet.page(OptionPage::ServerConnection);
        sheet.tabs()->setCurrentWidget(page);
        control<QRadioButton>(page, 1099)->click();
        control<QLineEdit>(page, 1093)->setText("fax.example.com");
        prog.addTestConnection();
        box.setEnv("ULV_TESTWSAPI_STALL", stall);
        box.setEnv("ULV_TESTWSAPI_ANSWER", "1");
        return page;
    }
    bool boxShown(const std::u16string& t) const {
        for (const auto& b : ui.boxes)
            if (b.text.find(t) != std::u16string::npos) return true;
        return false;
    }
};

}  // namespace sheettest
