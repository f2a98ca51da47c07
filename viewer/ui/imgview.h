// CImgviewView: one document's window content. It drives the page display
// (pages, zoom, rotation, enhancement) and tells the frame its status texts.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "document.h"
#include "pagedisplay.h"

namespace viewerui {

class CImgviewView : public QWidget {
    Q_OBJECT
public:
    // Takes the opened document.
    CImgviewView(std::unique_ptr<CImgviewDoc> doc, int startZoom, int startEnhancement, int screenWidth,
                 QWidget* parent = nullptr);
    ~CImgviewView() override;

    CImgviewDoc& document() { return *doc_; }
    IPageDisplay& display() { return *display_; }

    int currentPage() const { return page_; }  // 1-based
    int pageCount() const { return count_; }
    int zoom() const { return zoom_; }
    int rotation() const { return rotation_; }
    int enhancement() const { return enhancement_; }
    double widthFactor() const { return widthFactor_; }

    // false when the kit refused the page (the current one stays).
    bool showPage(int page);
    bool nextPage() { return page_ < count_ && showPage(page_ + 1); }
    bool previousPage() { return page_ > 1 && showPage(page_ - 1); }
    // The value, kept only when the kit can display it.
    void setZoom(int value, bool skipIfSame = true);
    void zoomIn();
    void zoomOut();
    void rotate(int degrees);
    void setEnhancement(int level);
    // Opens the document again after a save (the image handle is new).
    void rebind();

signals:
    void statusChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyZoom();
    int reload();

    std::unique_ptr<CImgviewDoc> doc_;
    KitPageWidget* display_;
    int page_ = 1;
    int count_ = 0;
    int zoom_ = -3;
    int rotation_ = 0;
    int enhancement_ = 1;
    int screenWidth_;
    double widthFactor_ = 1.0;
};

}  // namespace viewerui
