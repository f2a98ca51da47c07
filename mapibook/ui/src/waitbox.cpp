#include "mapibook/waitbox.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <memory>

namespace mapibook {
namespace {

constexpr int kShowAfterMs = 300;  // a quick read shows no box

}  // namespace

void WaitBox::wait(const WorkEnd& end, const std::function<void()>& stop) {
    if (end.finished() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // The box is made only when it is to show: a quick read costs no more
    // than its own time.
    const QPointer<QWidget> host = QApplication::activeWindow();
    bool given = false;
    std::unique_ptr<QProgressDialog> box;
    auto giveUp = [&] {
        if (given) return;
        given = true;
        box->setLabelText(QStringLiteral("Stopping..."));
        box->setCancelButton(nullptr);
        stop();
        // Cancel, Escape and the close have hidden the box; it shows again
        // once their handling is over.
        QTimer::singleShot(0, box.get(), [&box] {
            if (!box->isVisible()) box->show();
        });
    };
    auto show = [&] {
        box = std::make_unique<QProgressDialog>(QStringLiteral("Reading the address book..."),
                                                QStringLiteral("Cancel"), 0, 0, host.data());
        box->setWindowTitle(QStringLiteral("Address book"));
        box->setWindowModality(Qt::ApplicationModal);
        box->setAutoClose(false);
        box->setAutoReset(false);
        // Cancel, Escape (reject) and the window's close all give the read up.
        QObject::connect(box.get(), &QProgressDialog::canceled, giveUp);
        QObject::connect(box.get(), &QDialog::rejected, giveUp);
        box->show();
    };
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, show);
    later.start(kShowAfterMs);

    // The box stays up until the read has ended, also once given up (a
    // connect still running ends at its time-out): while it is up, the
    // host's windows take no input that could start a second selection.
    end.runEventsUntilFinished();
}

}  // namespace mapibook
