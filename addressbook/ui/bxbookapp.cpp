/*
 * Carries the program through one run: settings and resource checks, gateway, command line, modal
 * sheet, hand-over, clean-up. InitInstance does this in a fixed order, because the sheet uses both
 * the resource module and the gateway binder. Once the gateway has been loaded, each way out
 * unloads the binder and then frees the module; the two configuration failures return before there
 * is anything to undo.
 */
#include "bxbookapp.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "bxbook/gatewayloader.h"
#include "bxbook/handover.h"
#include "bxbook/settings.h"
#include "bxbook/startup.h"
#include "pagewidget.h"
#include "sendsheet.h"
#include "ulvhlps/resource.h"
#include "w32/file.h"
#include "w32/text.h"
#include "w32/window.h"

namespace bxbookui {

GatewayBinder& gatewayBinder() {
    // Created at the first call and destroyed at process exit.
    static GatewayBinder binder;
    return binder;
}

namespace {

constexpr const char* kLanguageMissing =
    "the machine setting \"language\" (HKLM\\SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config) is not set";

}  // namespace

std::string CBxformApp::missingConfiguration() {
    return bxbook::settings::readLanguage() ? std::string() : kLanguageMissing;
}

int CBxformApp::InitInstance(const std::u16string& commandLine, const std::u16string& programPath) {
    // Reset first, so that after an early return the accessors do not report an earlier run.
    sheetShown_ = false;
    handedOver_ = 0;
    auto language = bxbook::settings::readLanguage();
    if (!language) {
        std::fprintf(stderr, "bxbook: %s\n", kLanguageMissing);
        return kNotConfigured;
    }
    // Has to precede the first widget, the gateway's warning box included, so that it opens
    // mirrored.
    if (bxbook::isRightToLeft(*language)) QApplication::setLayoutDirection(Qt::RightToLeft);

    std::u16string resources = bxbook::resourceModulePath(programPath);
    const std::string resFile = ulvhlps::res::modulefile(w32::text::utf16ToUtf8(resources));
    // Tested before the load so that the message can name the file that was looked for.
    if (w32::GetFileAttributesW(w32::text::utf8ToUtf16(resFile).c_str()) == w32::INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "bxbook: the resource module %s cannot be loaded\n", resFile.c_str());
        return kNotConfigured;
    }
    w32::HMODULE module = ulvhlps::res::loadmodulew(resources.c_str());

    const std::size_t slash = programPath.find_last_of(u'/');
    // /opt/ulv/bxbook gives /opt/ulv; a path without a slash means the current folder.
    const std::u16string folder = slash == std::u16string::npos ? u"." : programPath.substr(0, slash);
    GatewayBinder& binder = gatewayBinder();
    bxbook::loadClientGateway(binder, bxbook::clientGatewayPath(folder),
                              [](const std::u16string& caption, const std::u16string& text) {
                                  QMessageBox::warning(nullptr, QString::fromStdU16String(caption),
                                                       QString::fromStdU16String(text));
                              });

    const bxbook::ParentOption parent = bxbook::parseParentWindow(commandLine);
    if (parent.kind == bxbook::ParentOption::Invalid) {
        std::fputs("bxbook: -parenthwnd needs the decimal number of a window\n", stderr);
        // The gateway was loaded before the option was read, so this exit has to undo it as well.
        binder.Unload();
        if (module) ulvhlps::res::freemodule(module);
        return kBadOption;
    }
    const bool hasParent = parent.kind == bxbook::ParentOption::Window;
    std::vector<RecipientRecord> records;
    {
        // The block ends the sheet's life before the binder is unloaded and the module freed, both
        // of which it was given. The recipients are therefore copied out to records first.
        CSendSheet sheet(module, &binder, hasParent);
        sheetShown_ = true;
        if (sheet.exec() == QDialog::Accepted && sheet.page()->model().ready())
            records = sheet.page()->model().recipients();
    }
    // Runs after the sheet is gone; without a parent window or without recipients the count stays
    // 0.
    if (hasParent && !records.empty()) handedOver_ = bxbook::handOverRecipients(w32::hwndFromId(parent.id), records);
    binder.Unload();
    if (module) ulvhlps::res::freemodule(module);
    return kEnded;
}

}  // namespace bxbookui
