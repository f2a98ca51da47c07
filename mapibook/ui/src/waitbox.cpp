#include "mapibook/waitbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace mapibook {
namespace {

constexpr int kShowAfterMs = 300;  // a quick read shows no box
constexpr int kPollMs = 20;

}  // namespace

void WaitBox::wait(const std::function<bool()>& finished, const std::function<void()>& stop) {
    if (finished() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QProgressDialog box(QStringLiteral("Reading the address book..."), QStringLiteral("Cancel"), 0, 0,
                        QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Address book"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(kShowAfterMs);
    box.hide();  // shown by the timer below, not at once
    bool given = false;
    auto giveUp = [&] {
        if (given) return;
        given = true;
        box.setLabelText(QStringLiteral("Stopping..."));
        box.setCancelButton(nullptr);
        stop();
    };
    // Cancel, Escape (reject) and the window's close all give the read up.
    QObject::connect(&box, &QProgressDialog::canceled, giveUp);
    QObject::connect(&box, &QDialog::rejected, giveUp);

    // The box stays up until the read has ended, also once given up (a
    // connect still running ends at its time-out): while it is up, the
    // host's windows take no input that could start a second selection.
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer since;
    since.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished()) return loop.quit();
        if (!box.isVisible() && (given || since.elapsed() >= kShowAfterMs)) box.show();
    });
    poll.start(kPollMs);
    loop.exec();
}

}  // namespace mapibook
