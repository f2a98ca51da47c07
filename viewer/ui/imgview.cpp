#include "imgview.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "ulvimaging/imaging.h"
#include "viewer/zoom.h"

namespace viewerui {

CImgviewView::CImgviewView(std::unique_ptr<CImgviewDoc> doc, int startZoom, int startEnhancement, int screenWidth,
                           QWidget* parent)
    : QWidget(parent), doc_(std::move(doc)), display_(new KitPageWidget(this)), screenWidth_(screenWidth) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(display_);
    rebind();
    enhancement_ = startEnhancement;
    qq_SetCompressionOptions(doc_->image(), std::int16_t(enhancement_));
    setZoom(startZoom, false);
}

CImgviewView::~CImgviewView() = default;

void CImgviewView::rebind() {
    const std::int16_t image = doc_->image();
    qq_SetScalingOptions(image, 100, 100);
    count_ = doc_->pageCount();
    if (page_ > count_ || page_ < 1) page_ = 1;
    qq_SetPage(image, std::int16_t(page_ - 1));
    widthFactor_ = viewer::widthFactor(screenWidth_, qq_GetTrueImgWidth(image));
    qq_SetRotation(image, std::int16_t(viewer::rotationCode(rotation_)));
    qq_SetCompressionOptions(image, std::int16_t(enhancement_));
    applyZoom();
    reload();
    emit statusChanged();
}

int CImgviewView::reload() { return display_->reload(); }

void CImgviewView::applyZoom() {
    const std::int16_t image = doc_->image();
    viewer::KitZoom k = viewer::kitZoom(zoom_, widthFactor_);
    if (k.fitOption) {
        display_->setImage(image, k.fitOption);
    } else {
        qq_SetScalingOptions(image, std::int16_t(k.scale), 100);
        display_->setImage(image, 0);
    }
}

bool CImgviewView::showPage(int page) {
    if (page < 1 || page > count_) return false;
    const std::int16_t image = doc_->image();
    if (qq_SetPage(image, std::int16_t(page - 1)) == -1) return false;
    page_ = page;
    widthFactor_ = viewer::widthFactor(screenWidth_, qq_GetTrueImgWidth(image));
    applyZoom();
    reload();
    emit statusChanged();
    return true;
}

void CImgviewView::setZoom(int value, bool skipIfSame) {
    if (value == 0) value = viewer::zoom::kFitPage;
    if (skipIfSame && value == zoom_ && value != viewer::zoom::kFitPage && value != viewer::zoom::kFitWidth) return;
    const int old = zoom_;
    zoom_ = value;
    applyZoom();
    if (reload() != 0) {
        QApplication::beep();
        zoom_ = old;
        applyZoom();
        reload();
    }
    emit statusChanged();
}

void CImgviewView::zoomIn() { setZoom(viewer::zoomStep(zoom_, true, qq_GetScale(doc_->image()), widthFactor_)); }

void CImgviewView::zoomOut() {
    if (qq_GetScale(doc_->image()) <= 0) return;
    setZoom(viewer::zoomStep(zoom_, false, qq_GetScale(doc_->image()), widthFactor_));
}

void CImgviewView::rotate(int degrees) {
    rotation_ = viewer::addRotation(rotation_, degrees);
    qq_SetRotation(doc_->image(), std::int16_t(viewer::rotationCode(rotation_)));
    applyZoom();
    reload();
    emit statusChanged();
}

void CImgviewView::setEnhancement(int level) {
    const int old = enhancement_;
    enhancement_ = level;
    qq_SetCompressionOptions(doc_->image(), std::int16_t(level));
    if (reload() != 0) {
        QApplication::beep();
        enhancement_ = old;
        qq_SetCompressionOptions(doc_->image(), std::int16_t(old));
        reload();
    }
    emit statusChanged();
}

void CImgviewView::wheelEvent(QWheelEvent* event) {
    display_->scrollBy(0, -event->angleDelta().y());
    event->accept();
}

}  // namespace viewerui
