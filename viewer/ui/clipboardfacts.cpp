/*
 * Caches which kinds of data the clipboard holds, so that repeated questions do not fetch its data
 * again. A dataChanged signal marks the cache stale, and the next clipboardFacts() call reads it
 * anew. The cache's own connection is made before those of onClipboardChange(), because Qt runs
 * slots in the order they were connected.
 */
#include "clipboardfacts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QString>

namespace viewerui {

namespace {

const QString kAnnotationFormat = QStringLiteral("application/x-zar-annotation-clipboard-format-32");

struct Cache {
    QPointer<QClipboard> watched;
    bool stale = true;
    bool held = false;
    ClipboardFacts facts;
};

Cache& cache() {
    static Cache c;
    return c;
}

// The application's clipboard, watched: its first connection marks the
// facts stale, so that slots connected after it read the new ones.
QClipboard* watchedClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    Cache& c = cache();
    if (clipboard && c.watched != clipboard) {
        c.watched = clipboard;
        c.stale = true;
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { cache().stale = true; });
    }
    return clipboard;
}

}  // namespace

ClipboardFacts clipboardFacts() {
    QClipboard* clipboard = watchedClipboard();
    Cache& c = cache();
    // While held, empty facts are returned and the stale mark is left alone, so a pending read
    // still happens after the release.
    if (!clipboard || c.held) return {};
    if (c.stale) {
        c.facts = {};
        if (const QMimeData* data = clipboard->mimeData()) {
            c.facts.text = data->hasText();
            c.facts.image = data->hasImage();
            c.facts.annotations = data->hasFormat(kAnnotationFormat);
        }
        c.stale = false;
    }
    return c.facts;
}

void holdClipboardFacts() { cache().held = true; }

void releaseClipboardFacts() {
    Cache& c = cache();
    if (!c.held) return;
    // Cleared before the signal goes out, or a watcher calling clipboardFacts() from its slot
    // would still get empty facts.
    c.held = false;
    // The change's first watcher marks the facts stale.
    if (QClipboard* clipboard = watchedClipboard()) emit clipboard->dataChanged();
}

void onClipboardChange(QObject* context, std::function<void()> changed) {
    if (QClipboard* clipboard = watchedClipboard())
        QObject::connect(clipboard, &QClipboard::dataChanged, context, std::move(changed));
}

}  // namespace viewerui
