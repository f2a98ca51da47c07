// CStampAddDlg (template 1538): a stamp's properties with the kit preview.
// It adds a stamp to the library, changes one, or edits a stamp placed on a
// page through the view's placed-stamp block.
#pragma once

#include <QButtonGroup>

#include <cstddef>
#include <cstdint>

#include "dialogsupport.h"
#include "uikit/resdialog.h"

class QLineEdit;

namespace viewerui {

// The block through which the view lets the dialog edit a placed stamp.
struct PlacedStampBlock {
    char reference[256];  // a path, or a path, ';' and a page number
    std::int16_t width;   // hundredths of an inch
    std::int16_t height;
    std::uint16_t rotation;  // 0, 90, 180, 270
    std::uint16_t fitMode;   // 1, 2, 4, 8
    char description[80];
};
static_assert(sizeof(PlacedStampBlock) == 344);
static_assert(offsetof(PlacedStampBlock, width) == 256 && offsetof(PlacedStampBlock, rotation) == 260);
static_assert(offsetof(PlacedStampBlock, fitMode) == 262 && offsetof(PlacedStampBlock, description) == 264);

class CStampAddDlg : public uikit::CResourceDialog {
    Q_OBJECT
public:
    enum Mode { Add = 1, Change = 2 };
    // Library use: add (index -1) or change stamp `index`, the size limited
    // to widthLimit x heightLimit. The result: the new stamp's index (add),
    // what the change returned, -1 when the library cannot be opened, 0
    // when cancelled.
    CStampAddDlg(const LibraryContext& context, int mode, std::int16_t index, int widthLimit, int heightLimit,
                 QWidget* parent);
    // A placed stamp: 1 after OK (the block was updated), 0 when cancelled.
    CStampAddDlg(const LibraryContext& context, PlacedStampBlock* block, QWidget* parent);

    // Chooses the image file in Browse; tests replace it.
    ImageChooser chooseFile = chooseStampImage;

    int exec() override;
    void accept() override;

    const KitPreview& preview() const { return preview_; }
    int widthValue() const { return size_.width; }
    int heightValue() const { return size_.height; }

private:
    void start();
    // Browse: the file dialog again until the kit opens a file or the user
    // cancels; true when a file was chosen.
    bool browse();
    void setEditable(bool on);
    void showImage(const std::string& kitPath);
    void sizeChanged(bool width);
    void sizeLeft(bool width);
    void setBox(QLineEdit* box, int value, bool guarded);
    void cutDescription();
    int rotation() const;
    int fitMode() const;

    LibraryContext context_;
    int mode_ = Add;
    std::int16_t index_ = -1;
    PlacedStampBlock* block_ = nullptr;
    viewer::StampSize size_;
    std::string path_;
    QString description_;
    bool guard_ = false;
    int lastEdited_ = 0;  // 0 none, 1 width, 2 height
    bool chosen_ = false;
    bool started_ = false;
    KitPreview preview_;
    QButtonGroup rotations_, fitModes_;
};

}  // namespace viewerui
