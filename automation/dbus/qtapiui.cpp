/*
 * Shows the windows with Qt Widgets, turning UTF-16 text into QString on the way in and chosen
 * file names back on the way out. The message boxes, the file dialog and the version box block
 * until the user closes them. The sending dialog does not: it is created once, then shown and
 * hidden, with a short run of the event loop after each change so that it gets painted.
 */
#include "qtapiui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include "versionbox.h"
#include "w32/text.h"

namespace bxfaxapi {
namespace {
QString qt(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Lets the window system paint for 100 ms. Other calls are served
// meanwhile, as inside a box (service.h).
void dispatchBriefly() {
    // User input stays queued meanwhile. The time is checked between passes of up to 20 ms, so a
    // pass begun at 99 ms can end near 119 ms.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}
}  // namespace

QtApiUi::QtApiUi(const ApiTexts& texts) : texts_(texts) {}
QtApiUi::~QtApiUi() = default;

void QtApiUi::warning(const std::u16string& text) { QMessageBox::warning(nullptr, qt(texts_.caption()), qt(text)); }

void QtApiUi::sendingDialog(bool shown) {
    if (!sending_) {
        sending_ = std::make_unique<QDialog>();
        sending_->setWindowTitle(qt(texts_.caption()));
        auto* layout = new QVBoxLayout(sending_.get());
        // The layout hands the label to the dialog, which deletes both with itself.
        layout->addWidget(new QLabel(qt(texts_.sendingText())));
    }
    sending_->setVisible(shown);
    dispatchBriefly();
}

std::optional<std::vector<std::u16string>> QtApiUi::chooseAttachments(const std::u16string& filter) {
    // "*.*" means every file to the system's users; here a name needs no dot.
    QString f = qt(filter).replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    QStringList chosen = QFileDialog::getOpenFileNames(nullptr, QString(), QString(), f);
    // A cancelled dialog gives an empty list, so a returned vector holds at least one name.
    if (chosen.isEmpty()) return std::nullopt;
    std::vector<std::u16string> out;
    // Both sides count UTF-16 units, so the size fits names with surrogate pairs too.
    for (const auto& c : chosen) out.emplace_back(reinterpret_cast<const char16_t*>(c.utf16()), c.size());
    return out;
}

void QtApiUi::versionBox(const std::u16string& name, const std::u16string& version,
                         const std::u16string& description) {
    ulvver::VersionReport report{w32::text::utf16ToUtf8(name), w32::text::utf16ToUtf8(version),
                                 w32::text::utf16ToUtf8(description)};
    ulvver::VersionBox box(report);
    box.setWindowTitle(qt(texts_.caption()));
    box.exec();
}

void QtApiUi::gatewayWarning(const std::u16string& caption, const std::u16string& text) {
    QMessageBox::warning(nullptr, qt(caption), qt(text));
}

}  // namespace bxfaxapi
