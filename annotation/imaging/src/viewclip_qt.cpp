// The layer's clipboard: the Qt application's QClipboard while a
// QGuiApplication exists, nothing without one, or the installed one; the
// engine's note editor reaches it too.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "../../engine/src/host.h"
#include "vad32qq/clipboard.h"

namespace vad32qq {

// Routes clipboard traffic through one current Clipboard object: clipboard() answers the installed
// one or, while none is installed, a default that looks up the QClipboard afresh on each call. The
// base methods here answer false and touch nothing, so a subclass overrides only what it supports.
// The engine's note editor is connected during static initialisation and calls the same
// clipboard(), so an installed object serves it from then on.
Clipboard::~Clipboard() = default;
bool Clipboard::hasimage() { return false; }
bool Clipboard::hastext() { return false; }
bool Clipboard::hasformat(const std::string&) { return false; }
bool Clipboard::image(QImage&) { return false; }
bool Clipboard::text(std::string&) { return false; }
bool Clipboard::data(const std::string&, std::vector<std::uint8_t>&) { return false; }
bool Clipboard::setdata(const std::string&, const std::vector<std::uint8_t>&) { return false; }
bool Clipboard::settext(const std::string&) { return false; }
bool Clipboard::clear() { return false; }

namespace {

// With no application the instance is null and the cast stays null; a plain QCoreApplication fails
// the cast. Either way QGuiApplication::clipboard() is not called.
QClipboard* system() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

const QMimeData* offered() {
    QClipboard* c = system();
    return c ? c->mimeData() : nullptr;
}

class QtClipboard : public Clipboard {
public:
    bool hasimage() override {
        const QMimeData* m = offered();
        return m && m->hasImage();
    }
    bool hastext() override {
        const QMimeData* m = offered();
        return m && m->hasText();
    }
    bool hasformat(const std::string& mime) override {
        const QMimeData* m = offered();
        return m && m->hasFormat(QString::fromStdString(mime));
    }
    // Without a clipboard `out` keeps its old picture; with one it is overwritten, and a clipboard
    // that holds no image leaves it null.
    bool image(QImage& out) override {
        QClipboard* c = system();
        if (!c) return false;
        out = c->image();
        return !out.isNull();
    }
    bool text(std::string& utf8) override {
        const QMimeData* m = offered();
        if (!m || !m->hasText()) return false;
        utf8 = m->text().toStdString();
        return true;
    }
    // A format that is offered with no bytes still answers true, with `out` emptied; on false
    // `out` is unchanged.
    bool data(const std::string& mime, std::vector<std::uint8_t>& out) override {
        const QMimeData* m = offered();
        const QString type = QString::fromStdString(mime);
        if (!m || !m->hasFormat(type)) return false;
        const QByteArray bytes = m->data(type);
        out.assign(bytes.begin(), bytes.end());
        return true;
    }
    bool setdata(const std::string& mime, const std::vector<std::uint8_t>& bytes) override {
        QClipboard* c = system();
        if (!c) return false;
        auto* m = new QMimeData;
        // This QByteArray constructor copies the bytes, so the caller's vector need not outlive
        // the call.
        m->setData(QString::fromStdString(mime),
                   QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        // Replaces the whole clipboard content: afterwards this one format is all it offers.
        c->setMimeData(m);  // the clipboard owns it
        return true;
    }
    bool settext(const std::string& utf8) override {
        QClipboard* c = system();
        if (!c) return false;
        c->setText(QString::fromStdString(utf8));
        return true;
    }
    bool clear() override {
        QClipboard* c = system();
        if (!c) return false;
        c->clear();
        return true;
    }
};

QtClipboard g_default;
Clipboard* g_installed = nullptr;

// The note editor's text (CR LF line ends, as the engine hands it over).
class NoteText : public vad32an::ClipboardHost {
public:
    bool setText(const std::string& utf8) override { return clipboard().settext(utf8); }
    bool getText(std::string& utf8) override { return clipboard().text(utf8); }
};

NoteText g_notetext;
// The comma expression registers the host as a side effect of initialising a constant. The engine
// keeps a pointer to g_notetext, which has static storage for that reason.
const bool g_noteinstalled = (vad32an::setClipboardHost(&g_notetext), true);

}  // namespace

// Stores the pointer without taking ownership: the object must outlive its installation. Null
// brings the Qt default back.
void setclipboard(Clipboard* clipboard) { g_installed = clipboard; }
Clipboard& clipboard() { return g_installed ? *g_installed : g_default; }

}  // namespace vad32qq
