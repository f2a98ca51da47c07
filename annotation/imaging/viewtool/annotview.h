// bxannotview's window: one annotated view of libvad32qq on a document opened
// through the layer, with menus for the 23 tool modes, zoom, pages, the items
// of the per-user stamp and template field libraries, the annotation
// clipboard, saving the .ano and burning the annotations into a fax file.
//
// Every menu command has a number (below). The window also registers a
// window endpoint of the class "BXANNOTVIEW", so that another program of the
// user can run a command with WM_COMMAND (the number in wParam; the result
// comes back) and close the window with WM_CLOSE.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;

namespace w32 {
class WindowEndpoint;
}

namespace annotview {

inline constexpr char16_t kWindowClass[] = u"BXANNOTVIEW";

// Command numbers: the tool mode m is cmd_mode + m; the stamp (field) listed
// at position i of its menu is cmd_stamp + i (cmd_field + i).
enum command : int {
    cmd_mode = 100,
    cmd_zoom_in = 200,
    cmd_zoom_out,
    cmd_fit_width,
    cmd_fit_page,
    cmd_next_page,
    cmd_previous_page,
    cmd_copy,
    cmd_cut,
    cmd_paste,
    cmd_select_all,
    cmd_save,
    cmd_burn,
    cmd_stamp = 1000,
    cmd_field = 2000,
    cmd_end = 3000,
};

// The zoom steps of Zoom In and Zoom Out, in percent.
inline constexpr int kZoomSteps[] = {12, 25, 50, 75, 100, 150, 200, 300, 400};

// The next step above (below) a scale; the scale itself at either end.
int zoomstep(int scale, bool in);

// One item of a library as its menu lists it.
struct libraryitem {
    std::int16_t index = 0;  // the library's record index
    QString text;            // the stamp's description, the field's name
};

class Window : public QMainWindow {
public:
    // Opens `file` (an image, its .ano beside it taken without asking, an
    // annotation file, a template or a blank-page spec); opened() tells.
    explicit Window(const std::string& file, QWidget* parent = nullptr);
    ~Window() override;

    bool opened() const { return view_ >= 0; }
    const QString& failure() const { return failure_; }

    std::int16_t view() const { return view_; }
    // The document's image handle, also the one shown: its page is the page shown.
    std::int16_t document() const { return image_; }
    QWidget* viewwidget() const;
    int page() const { return page_; }  // zero-based
    int pages() const { return pages_; }
    // The file Save writes: the opened annotation file, else FILE.ANO beside
    // the image; empty for a document with no file.
    const std::string& annotationfile() const { return annotation_; }

    // Runs a command; its result: the number of objects copied, cut or
    // pasted (while a note's text is edited: the characters copied or cut,
    // 1 pasted), 1 done or 0 not done for the others, -1 for an unknown one.
    std::intptr_t run(int command);
    // Burns every page into the fax file `output` (the Burn command asks for it).
    bool burn(const std::string& output);

    // The items of the per-user libraries, read anew on each call.
    static std::vector<libraryitem> stamps();
    static std::vector<libraryitem> fields();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Host;
    void buildmenus();
    void fillitems(QMenu* menu, bool stamp);
    bool showpage(int page);
    void applyzoom();
    void zoomto(int scale);
    bool place(bool stamp, int position);
    bool editingnote() const;
    bool save();
    void status();
    void viewmessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

    Host* host_ = nullptr;
    QLabel* state_ = nullptr;
    std::vector<QAction*> modes_;
    std::int16_t image_ = -1;
    int pages_ = 0;
    std::int16_t view_ = -1;
    int page_ = 0;
    int fit_ = 1;  // 0 the scale below, 1 fit width, 2 fit page
    int scale_ = 100;
    std::string opened_, annotation_;
    QString failure_;
    std::unique_ptr<w32::WindowEndpoint> endpoint_;
};

}  // namespace annotview
