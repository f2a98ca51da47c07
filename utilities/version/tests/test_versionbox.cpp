// The version box under the offscreen platform: it shows the three texts
// and closes on its button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "sandbox.h"
#include "versionbox.h"

namespace {

TEST(VersionBox, ShowsTheTextsAndClosesOnOk) {
    ulvtest::Sandbox box;
    // QApplication keeps references to argc and argv, so these locals are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "version_box";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    const ulvver::VersionReport report{"Brevonix Client", "Version 16.0 (Build 120)", "Version to report: 16.0.0.120"};
    // Made after the QApplication, which any widget needs, and so destroyed before it.
    ulvver::VersionBox dialog(report);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Labels are looked up by object name, so renaming one in the dialog breaks this lookup.
    const auto text = [&](const char* label) { return dialog.findChild<QLabel*>(label)->text().toStdString(); };
    EXPECT_EQ(text("productName"), report.productName);
    EXPECT_EQ(text("versionText"), report.versionText);
    EXPECT_EQ(text("reportText"), report.reportText);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "ulv_ver " ULV_SUITE_VERSION);

    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    // The click is delivered synchronously, so the checks below need no event loop.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // Accepted tells the button's path from a dismissal, which would give Rejected.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
