/*
 * Looks in the program folder for the help files in kHelpFiles order and hands the first one's
 * file URL to a replaceable opener.
 */
#include "help.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <filesystem>

#include "viewer/wire.h"

namespace viewerui {

namespace {

DesktopOpener& opener() {
    // Made at first use, then shared by later calls.
    static DesktopOpener o;
    return o;
}

}  // namespace

void setDesktopOpener(DesktopOpener o) { opener() = std::move(o); }

std::string findHelpFile(const std::string& programFolder) {
    for (const char* name : viewer::kHelpFiles) {
        std::filesystem::path file = std::filesystem::path(programFolder) / name;
        std::error_code ec;
        // With an error code, a failed check counts as absent instead of throwing.
        if (std::filesystem::is_regular_file(file, ec)) return file.string();
    }
    return {};
}

bool openHelp(const std::string& programFolder) {
    const std::string file = findHelpFile(programFolder);
    if (file.empty()) return false;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
    return opener() ? opener()(url) : QDesktopServices::openUrl(url);
}

}  // namespace viewerui
