/*
 * Shows a library dialog, then reads the chosen record and sets it on the kit view as its drop
 * box. The first chooseAndPlace builds the library context from the application and forwards to
 * the second. That one runs the dialog for the kind and gives handOver the kit's matching open,
 * read and close functions. The two kinds differ in dialog, record type and conversion, but end in
 * the same kit call.
 */
#include "librarytools.h"

#include <QMessageBox>

#include <cstring>

#include "dialogs/rezelibrary.h"
#include "dialogs/stamplibrary.h"
#include "qqlibs/binding.h"
#include "vad32qq.h"
#include "viewer/app.h"
#include "viewer/libraries.h"
#include "viewer/wire.h"
#include "w32/folders.h"
#include "w32/text.h"

namespace viewerui {

namespace {

void tell(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString::fromStdU16String(viewer::kTitle), text);
}

// Opens the library, reads the chosen record and hands it to the view.
// False when nothing was handed over (the user was told why).
template <class Record, class Open, class Read, class Close>
bool handOver(QWidget* parent, w32::HMODULE module, const std::string& path, std::int16_t index, Open open, Read read,
              Close close, const std::function<bool(const Record&)>& give) {
    // A negative handle means the library did not open, so there is nothing to close on that path.
    const std::int16_t library = open(path.c_str());
    if (library < 0) {
        tell(parent, viewerText(module, 2).replace(QStringLiteral("%s"), QString::fromStdString(w32::text::ansiToUtf8(path))));
        return false;
    }
    Record record{};
    bool given = false;
    // The read succeeds only when it returns the index asked for: asking for 7 and getting
    // anything but 7 is reported, and give is not called.
    if (read(library, index, &record) != index) tell(parent, viewerText(module, 58));
    else given = give(record);
    // Reached after a failed read as well as a good one, so an opened library is closed exactly
    // once.
    close(library);
    return given;
}

}  // namespace

int chooseAndPlace(QWidget* parent, viewer::CImgviewApp* app, std::int16_t view, LibraryKind kind,
                   int pageWidthHundredths, int pageHeightHundredths) {
    LibraryContext context;
    context.module = app ? app->resources() : nullptr;
    context.programFolder = w32::folders::programFolder();
    // Without an application the context keeps its default path and a null module.
    if (app) context.resolvedPath = kind == LibraryKind::Stamp ? app->stampLibraryPath : app->templateLibraryPath;
    return chooseAndPlace(parent, context, view, kind, pageWidthHundredths, pageHeightHundredths);
}

int chooseAndPlace(QWidget* parent, const LibraryContext& context, std::int16_t view, LibraryKind kind,
                   int pageWidthHundredths, int pageHeightHundredths) {
    std::optional<std::int16_t> choice;
    if (kind == LibraryKind::Stamp) {
        CStampDlg dialog(context, pageWidthHundredths, pageHeightHundredths, parent);
        dialog.exec();
        choice = dialog.choice();
    } else {
        CRezeDlg dialog(context, parent);
        dialog.exec();
        choice = dialog.choice();
    }
    if (!choice) return 0;

    bool placed = false;
    if (kind == LibraryKind::Stamp) {
        placed = handOver<_stamp_record_struct>(
            parent, context.module, context.path(viewer::LibraryFile::Stamp), *choice, qq_StampOpenLibrary,
            qq_StampGetIndex, qq_StampCloseLibrary, [&](const _stamp_record_struct& stamp) {
                // strnlen bounds the copy by the array's size, so a path that fills the whole
                // array without a terminating zero is not read past its end.
                const std::string image = viewer::findStampImage(
                    std::string(stamp.path, strnlen(stamp.path, sizeof stamp.path)), context.programFolder);
                // The block's layout is its byte image on this platform (little-endian).
                const drop_box_props box = viewer::stampDropBox(stamp, image);
                return qq_ViewSetDropBoxProps(view, &box) >= 0;
            });
        // Comes after handOver has closed its library, and runs whether or not the record was
        // placed.
        qq_StampUnregisterDll();
    } else {
        placed = handOver<_reze_record_struct>(
            parent, context.module, context.path(viewer::LibraryFile::Field), *choice, qq_RezeOpenLibrary,
            qq_RezeGetIndex, qq_RezeCloseLibrary, [&](const _reze_record_struct& field) {
                const drop_box_props box = viewer::fieldDropBox(field);
                return qq_ViewSetDropBoxProps(view, &box) >= 0;
            });
        qq_RezeUnregisterDll();
    }
    return placed ? *choice : 0;
}

}  // namespace viewerui
