// What the viewer's view needs of the widget that shows a page: the kit's
// page raster in a scrolled widget, behind an interface that the imaging
// kit's own views replace.
#pragma once

#include <QScrollArea>

#include <cstdint>

class QLabel;

namespace viewerui {

class IPageDisplay {
public:
    virtual ~IPageDisplay() = default;
    virtual QWidget* widget() = 0;
    // Shows an image with a display option: 0 as scaled, 1 fit the page,
    // 2 fit the width.
    virtual void setImage(std::int16_t image, int option) = 0;
    // Paints again with the image's current settings; nonzero on failure.
    virtual int reload() = 0;
    virtual void scrollBy(int dx, int dy) = 0;
};

// The current page through the kit's display pipeline in a scroll area.
class KitPageWidget : public QScrollArea, public IPageDisplay {
public:
    explicit KitPageWidget(QWidget* parent = nullptr);
    QWidget* widget() override { return this; }
    void setImage(std::int16_t image, int option) override;
    int reload() override;
    void scrollBy(int dx, int dy) override;
    // The painted raster's size (for tests and the page information).
    QSize rasterSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_ = nullptr;
    std::int16_t image_ = -1;
    int option_ = 0;
};

}  // namespace viewerui
