/*
 * Renders the current page to a bitmap through the qq_ calls and shows it in a label inside a
 * scroll area. setImage only stores the image and the display option; reload does the scaling and
 * drawing, so it has to follow. With a fit option set, a resize reloads by itself.
 */
#include "pagedisplay.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"

namespace viewerui {

KitPageWidget::KitPageWidget(QWidget* parent) : QScrollArea(parent), label_(new QLabel) {
    label_->setAlignment(Qt::AlignCenter);
    setWidget(label_);
    setAlignment(Qt::AlignCenter);
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Dark);
}

void KitPageWidget::setImage(std::int16_t image, int option) {
    image_ = image;
    option_ = option;
}

int KitPageWidget::reload() {
    if (image_ < 0) {
        label_->clear();
        return 1;
    }
    if (option_ == 1 || option_ == 2) {
        // The fits: the scale that brings the (turned) page into the client area.
        int w = qq_GetTrueImgWidth(image_), h = qq_GetTrueImgHeight(image_);
        // An odd rotation lays the page on its side: 1700 x 2200 is then measured as 2200 x 1700.
        if (qq_GetRotation(image_) % 2) std::swap(w, h);
        // The viewport's size as if no scroll bars were showing, so bars left from the last raster
        // don't shrink the fit.
        const QSize client = maximumViewportSize();
        if (w > 0 && h > 0 && client.width() > 0 && client.height() > 0) {
            double sx = double(client.width()) / w, sy = double(client.height()) / h;
            double s = option_ == 1 ? std::min(sx, sy) : sx;
            // Whole percent, rounded down: 1700 x 2200 in an 800 x 600 client gives 27 for option
            // 1 and 47 for option 2.
            int scale = std::clamp(int(s * 100), 1, 1000);
            qq_SetScalingOptions(image_, std::int16_t(scale), 100);
        }
    }
    std::uint32_t bitmap = qq_LoadBitmap(image_, nullptr);
    if (!bitmap) return 1;
    QImage copy = *ulvimaging::bitmapimage(bitmap);
    qq_DeleteBitmap(bitmap);
    label_->setPixmap(QPixmap::fromImage(copy));
    label_->resize(copy.size());
    return 0;
}

void KitPageWidget::scrollBy(int dx, int dy) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

QSize KitPageWidget::rasterSize() const { return label_->size(); }

void KitPageWidget::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (option_ == 1 || option_ == 2) reload();
}

}  // namespace viewerui
