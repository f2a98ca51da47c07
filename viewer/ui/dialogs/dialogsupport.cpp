/*
 * Gives the dialogs their resource texts, converts narrow record fields to and from QString, and
 * wraps a kit view with the one image it shows. KitPreview holds a view handle and an image
 * handle, each -1 when there is none, and show() replaces the former image.
 */
#include "dialogsupport.h"

#include <QFileDialog>

#include <cstring>

#include "ulvhlps/resource.h"
#include "ulvimaging/imaging.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "w32/text.h"

namespace viewerui {

QString viewerText(w32::HMODULE module, int id) {
    if (!module) return {};
    w32::WCHAR buffer[1024] = {};
    if (ulvhlps::res::loadstringw(module, static_cast<w32::UINT>(id), buffer, 1024) <= 0) return {};
    return QString::fromStdU16String(std::u16string(w32::text::view(buffer)));
}

QString recordText(const char* field, std::size_t size) {
    // strnlen bounds the read, since a field filled to its last byte has no terminating zero.
    return QString::fromStdString(w32::text::ansiToUtf8(std::string_view(field, strnlen(field, size))));
}

std::string narrowText(const QString& text) { return w32::text::utf8ToAnsi(text.toStdString()); }

QString numberText(int value) { return QString::number(value); }

QString chooseStampImage(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        QStringLiteral("Stamp Images (*.bmp);;All Files (*)"));
}

KitPreview::~KitPreview() {
    // The image is detached and closed first, while the view still exists.
    clear();
    if (view_ >= 0) qq_ViewClose(view_);
}

void KitPreview::create(QWidget* control) {
    if (!control || view_ >= 0) return;
    const QRect r = control->rect();
    // QRect::right() is left + width - 1, so a control 100 pixels wide gives the edges 2 and 96.
    view_ = qq_ViewOpen(vad32qq::windowid(control), 0, r.left() + 2, r.top() + 2, r.right() - 3, r.bottom() - 3, 0);
}

bool KitPreview::show(const std::string& path) {
    clear();
    if (path.empty()) return false;
    image_ = qq_OpenFile(path.c_str());
    if (image_ < 0) {
        image_ = -1;
        return false;
    }
    if (view_ >= 0) {
        // The whole page fitted into the preview.
        qq_ViewSetIdx(view_, image_, 2);
        qq_SetCompressionOptions(image_, 5);
        qq_ViewReload(view_);
    }
    return true;
}

void KitPreview::clear() {
    if (image_ < 0) return;
    if (view_ >= 0) qq_ViewSetIdx(view_, -1, 0);
    qq_CloseFile(image_);
    image_ = -1;
}

}  // namespace viewerui
