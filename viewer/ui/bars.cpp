/*
 * Builds the main window's tool bars from the resource module, together with the zoom, font and
 * line-width boxes that sit in them. CFrameBars puts every bar in its row at construction but
 * fills only the main and palette bars for certain; the other four may stay empty until bar() or
 * action() first needs them. Buttons, font boxes and the line box report a command id to one
 * handler, while the zoom box has callbacks of its own. Values set from code raise no callback,
 * because the boxes listen to activated, which Qt sends only for a user's choice.
 */
#include "bars.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QStylePainter>

#include "ulvhlps/resource.h"
#include "viewer/barboxes.h"

namespace viewerui {

namespace {
std::u16string u16(const QString& s) { return s.toStdU16String(); }

constexpr Qt::ToolBarAreas kTopBottom = Qt::TopToolBarArea | Qt::BottomToolBarArea;

// The bar font: 8.5-point Tahoma, else 8-point Verdana, else the default.
QFont barFont(const QFont& fallback) {
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("Tahoma"))) {
        QFont f(QStringLiteral("Tahoma"));
        f.setPointSizeF(8.5);
        return f;
    }
    if (families.contains(QStringLiteral("Verdana"))) {
        QFont f(QStringLiteral("Verdana"));
        f.setPointSize(8);
        return f;
    }
    return fallback;
}
}  // namespace

// ---- zoom box ----------------------------------------------------------------

CZoomBox::CZoomBox(QWidget* parent) : QComboBox(parent), value_(viewer::kZoomBoxStart) {
    setObjectName(QStringLiteral("zoombox35200"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A zoom is taken as typed: no completion of "10" to the list's "100%".
    setCompleter(nullptr);
    // Enter from the edit field itself: a key the box has the focus for
    // reaches the field past any event filter.
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { enterTyped(lineEdit()->text()); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0) return;
        // Stored before onApply runs, so that a later refused entry can go back to it.
        value_ = itemData(index).toInt();
        if (onApply) onApply(value_);
    });
}

// Needs to run before typed zooms are read, because enterTyped hands names_ to the parser. The
// order of kNamed fixes which name lands in which slot, and it needs an entry for each slot of
// names_.
void CZoomBox::Fill(const std::function<QString(int)>& text) {
    clear();
    static constexpr int kNamed[] = {46, 40, 41, 42, 43, 44, 45};
    for (std::size_t i = 0; i < names_.size(); ++i) names_[i] = u16(text(kNamed[i]));
    for (const viewer::ZoomBoxItem& item : viewer::zoomBoxItems()) {
        QString t = item.textId ? text(item.textId) : QString::fromStdU16String(item.text);
        // An item whose text the resources lack shows its value's text instead of a blank line.
        if (t.isEmpty()) t = QString::fromStdU16String(viewer::zoomBoxValueText(item.value));
        addItem(t, item.value);
    }
    SetValue(viewer::kZoomBoxStart);
}

// A value that is not in the list leaves no item selected. Its text has to be set after
// setCurrentIndex, because selecting -1 empties the edit field.
void CZoomBox::SetValue(int value) {
    value_ = value;
    const int item = viewer::zoomBoxItemOf(value);
    setCurrentIndex(item);
    if (item < 0) setEditText(QString::fromStdU16String(viewer::zoomBoxValueText(value)));
}

// Text typed but not yet entered does not count: the answer is the selected item's value, or else
// the last value taken.
int CZoomBox::GetValue() const {
    const int item = currentIndex();
    return item >= 0 ? itemData(item).toInt() : value_;
}

// An entry ends in one of three ways. A restore shows the last value again and applies it once
// more; an entry without a value leaves the typed text standing and applies nothing; a value is
// stored, shown and applied. An error text, if there is one, is reported first.
void CZoomBox::enterTyped(const QString& text) {
    const viewer::ZoomBoxEntry e = viewer::zoomBoxEnter(u16(text), names_);
    if (e.errorText && onMessage) onMessage(e.errorText);
    if (e.restore) {
        setEditText(QString::fromStdU16String(viewer::zoomBoxValueText(value_)));
        if (onApply) onApply(value_);
        return;
    }
    if (!e.value) {
        setCurrentIndex(-1);
        // Deselecting emptied the field. The typed text survives because the caller passed a copy
        // of it.
        setEditText(text);
        return;
    }
    value_ = *e.value;
    // With no item selected, GetValue answers from value_. An item left selected would win over
    // the zoom just typed.
    setCurrentIndex(-1);
    setEditText(QString::fromStdU16String(viewer::zoomBoxValueText(value_)));
    if (onApply) onApply(value_);
}

// ---- font-size box -------------------------------------------------------------

CFontBox::CFontBox(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("fontsize35101"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    for (int size : viewer::kFontSizes) addItem(QString::number(size));
    setCurrentIndex(0);
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { enterTyped(lineEdit()->text()); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (onChange) onChange();
    });
}

// Does not call onChange, so code can show the size of a selection without it counting as a user's
// change.
void CFontBox::SetSize(int size) {
    const int item = viewer::fontSizeItemOf(size);
    setCurrentIndex(item);
    if (item < 0) setEditText(QString::number(size));
}

void CFontBox::ClearSize() {
    setCurrentIndex(-1);
    setEditText(QString());
}

int CFontBox::GetSize() const {
    // An edit text that no longer is the selected item's counts as typed.
    const int item = currentIndex();
    // If the selected item says 10 and the field was edited to 13, the texts differ and 13 is
    // read, even before Enter.
    if (item >= 0 && itemText(item) == currentText()) return viewer::fontSizeOf(item, {});
    return viewer::fontSizeOf(-1, u16(currentText()));
}

// A refused size leaves the typed text in the field and reports message 11, with no onChange. An
// accepted one is shown before onChange runs, so a listener that calls GetSize gets the new size.
void CFontBox::enterTyped(const QString& text) {
    const auto size = viewer::fontSizeEnter(u16(text));
    if (!size) {
        if (onMessage) onMessage(11);
        return;
    }
    SetSize(*size);
    if (onChange) onChange();
}

// ---- line-width box ------------------------------------------------------------

namespace {
// One item: its background and a band of (item + 1) pixels.
void paintLineItem(QPainter* p, QRect r, int item, bool selected, bool enabled, const QPalette& pal) {
    // Rows with an odd index leave one more pixel free at the bottom.
    QRect back = r.adjusted(1, 1, -1, -1 - (item % 2 ? 1 : 0));
    if (selected) {
        // The selection is a one-pixel frame: this fill covers the whole background, and the
        // normal fill below covers all but its edge.
        p->fillRect(back, pal.color(QPalette::Disabled, QPalette::WindowText));
        back.adjust(1, 1, -1, -1);
    }
    p->fillRect(back, enabled ? pal.color(QPalette::Base) : pal.color(QPalette::Button));
    const QRect inner = r.adjusted(5, 5, -5, -5);
    const int thickness = item + 1;
    // The band is centred by its thickness. In a row 15 high the inner height is 5, so item 2
    // draws 3 pixels starting 1 below the inner top. From item 5 on the band is thicker than the
    // inner height and reaches into the margin.
    const QRect band(inner.left(), inner.top() + (inner.height() - thickness) / 2, inner.width(), thickness);
    p->fillRect(band, enabled ? pal.color(QPalette::WindowText) : pal.color(QPalette::Disabled, QPalette::WindowText));
}
}  // namespace

// The row number alone sets the thickness, so the items' order matters and their text is never
// drawn.
void LineItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintLineItem(painter, option.rect, index.row(), option.state & QStyle::State_Selected,
                  option.state & QStyle::State_Enabled, option.palette);
}

QSize LineItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {150, 15}; }

CSLineBox::CSLineBox(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("linewidth35150"));
    for (std::size_t i = 0; i < viewer::kLineWidths.size(); ++i)
        addItem(QString::number(int(i) + 1), viewer::kLineWidths[i]);
    setItemDelegate(new LineItemDelegate(this));
    setCurrentIndex(0);
}

int CSLineBox::SelectWidth(int width) {
    const int item = viewer::lineWidthItemOf(width);
    setCurrentIndex(item);
    return item;
}

int CSLineBox::GetWidth() const { return viewer::lineWidthOf(currentIndex()); }

// Draws the box without its text and paints the selected line's band in the edit field instead.
// With nothing selected the field stays empty.
void CSLineBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0) return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    paintLineItem(&painter, field, currentIndex(), false, isEnabled(), palette());
}

// ---- bars --------------------------------------------------------------------

CMainBar::CMainBar(const QString& title, QWidget* parent) : QToolBar(title, parent), zoomBox_(new CZoomBox(this)) {
    zoomBox_->setFixedWidth(140);
    zoomBox_->setEnabled(false);  // until a view exists
}

// The handler gets the command id of each button and box. With holdHidden the text, line-style,
// colour and selection bars get their contents on first request instead of here, which spares the
// start that work.
CFrameBars::CFrameBars(QMainWindow& window, const ulvhlps::res::resourcemodule* module,
                       const std::function<QString(int)>& text, CommandHandler handler, bool holdHidden)
    : module_(module), handler_(std::move(handler)), window_(&window), text_(text), font_(barFont(window.font())) {
    main_ = new CMainBar(caption(200, "Main"), &window);
    main_->setObjectName(QStringLiteral("bar%1").arg(kMainBar));
    main_->setAllowedAreas(kTopBottom);
    main_->zoomBox()->Fill(text);
    main_->zoomBox()->setFont(font_);
    // The zoom box takes the place of entry 22 in the bar's button list.
    fillBar(main_, 128, {{22, main_->zoomBox()}});
    bars_[kMainBar] = main_;
    window.addToolBar(Qt::TopToolBarArea, main_);

    // Three rows, so that a window 1024 pixels wide shows every button and
    // none hides behind a bar's extension: the main bar; the page bar
    // (insertPageBar), the palette and the selection bar; the text,
    // line-style and colour bars. The views show the palette bars as the
    // tool-bar mode asks.
    for (int id : {kPaletteBar, kTextBar, kLineStyleBar, kColourBar, kFurtherBar}) makeBar(id);
    fillBar(kPaletteBar);
    // A 0 starts a new row. The order is the order on screen, since addToolBar appends to the last
    // row.
    for (int id : std::initializer_list<int>{0, kPaletteBar, kFurtherBar, 0, kTextBar, kLineStyleBar, kColourBar}) {
        if (id) window.addToolBar(Qt::TopToolBarArea, bars_[id]);
        else window.addToolBarBreak(Qt::TopToolBarArea);
    }
    // Hidden only after they have their places, so a bar shown later appears in its own row.
    for (int id : {kFurtherBar, kPaletteBar, kColourBar, kTextBar, kLineStyleBar}) bars_[id]->hide();
    // buildHeld does nothing unless this is set. When it runs right here, no onHeldBuilt callback
    // can be registered yet, so this build is not announced.
    held_ = true;
    if (!holdHidden) buildHeld();
}

// The fallback serves both a missing text source and an empty text.
QString CFrameBars::caption(int id, const char* fallback) const {
    QString t = text_ ? text_(id) : QString();
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

namespace {

// The resource number finds both the button list and the picture strip; the caption is a text id.
// Bars with topBottom set cannot be docked at the sides.
const struct {
    int id, resource, caption;
    const char* fallback;
    bool topBottom;
} kBarSpecs[] = {{CFrameBars::kPaletteBar, 167, 202, "Palette", false},
                 {CFrameBars::kTextBar, 175, 204, "Text", true},
                 {CFrameBars::kLineStyleBar, 173, 205, "Line style", true},
                 {CFrameBars::kColourBar, 177, 203, "Colour", false},
                 {CFrameBars::kFurtherBar, 179, 206, "Selection", false}};

}  // namespace

// Makes the bar without contents, so that it can be placed in a row long before it is filled.
void CFrameBars::makeBar(int id) {
    for (const auto& s : kBarSpecs) {
        if (s.id != id) continue;
        auto* bar = new QToolBar(caption(s.caption, s.fallback), window_);
        bar->setObjectName(QStringLiteral("bar%1").arg(s.id));
        bar->setFont(font_);
        if (s.topBottom) bar->setAllowedAreas(kTopBottom);
        bars_[s.id] = bar;
    }
}

// Makes the boxes that belong to the bar and then adds its entries. It must run once per bar and
// after makeBar: at() throws for a bar that does not exist, and a second run would add everything
// again. The numbers in boxes are positions in the button list.
void CFrameBars::fillBar(int id) {
    QToolBar* bar = bars_.at(id);
    std::map<int, QWidget*> boxes;
    if (id == kTextBar) {
        fontName_ = new QComboBox(bar);
        fontName_->setObjectName(QStringLiteral("fontname35100"));
        fontName_->setFixedWidth(180);
        fontName_->setMaxVisibleItems(14);
        // The scalable font families for Latin text (fontconfig's).
        for (const QString& family : QFontDatabase::families(QFontDatabase::Latin))
            if (QFontDatabase::isScalable(family)) fontName_->addItem(family);
        // With no scalable family found, the box starts without a selection.
        fontName_->setCurrentIndex(fontName_->count() ? 0 : -1);
        QObject::connect(fontName_, qOverload<int>(&QComboBox::activated), bar, [this](int) { handler_(35100); });
        fontSize_ = new CFontBox(bar);
        fontSize_->setFixedWidth(80);
        fontSize_->onChange = [this] { handler_(35101); };
        fontName_->setFont(font_);
        fontSize_->setFont(font_);
        boxes = {{0, fontName_}, {1, fontSize_}};
    } else if (id == kLineStyleBar) {
        line_ = new CSLineBox(bar);
        line_->setFixedWidth(80);
        line_->setFont(font_);
        QObject::connect(line_, qOverload<int>(&QComboBox::activated), bar, [this](int) { handler_(35150); });
        boxes = {{0, line_}};
    }
    for (const auto& s : kBarSpecs)
        if (s.id == id) fillBar(bar, s.resource, boxes);
}

// Const because the lookups that trigger it are const; they change what is built, not what the
// caller asked for.
void CFrameBars::buildHeld() const {
    if (!held_) return;
    // Cleared before the work, so that built_ may call bar() or action() without starting a second
    // build.
    held_ = false;
    // The bars are in their places (hidden) from the start: only their
    // buttons and boxes are made here.
    auto* self = const_cast<CFrameBars*>(this);
    for (int id : {kTextBar, kLineStyleBar, kColourBar, kFurtherBar}) self->fillBar(id);
    if (built_) built_();
}

// Has to be registered before the first lookup that builds the held bars; after that the callback
// is never called.
void CFrameBars::onHeldBuilt(std::function<void()> built) { built_ = std::move(built); }

// Walks the button list with two counters. index counts every entry and finds the boxes, while
// image counts only entries with a command, because separators have no picture in the strip. For
// the list A, 0, B with pictures 16 wide, B is index 2 but image 1 and is cut from x = 16.
void CFrameBars::fillBar(QToolBar* bar, int resource, const std::map<int, QWidget*>& boxes) {
    if (!module_) return;
    auto tb = module_->toolbars.find(std::uint16_t(resource));
    // Without a button list the bar still gets its boxes, in the order of their positions.
    if (tb == module_->toolbars.end()) {
        for (auto& [index, box] : boxes) bar->addWidget(box);
        return;
    }
    bar->setIconSize(QSize(tb->second.cx, tb->second.cy));
    QPixmap strip;
    if (auto bmp = module_->bitmaps.find(std::uint16_t(resource)); bmp != module_->bitmaps.end())
        strip.load(QString::fromStdString(bmp->second.path));
    int image = 0;
    int index = 0;
    for (std::uint16_t command : tb->second.buttons) {
        const int at = index++;
        if (auto box = boxes.find(at); box != boxes.end()) {
            bar->addWidget(box->second);
            // The box replaces a button that has a picture in the strip. Without this step each
            // later button would show its neighbour's picture.
            if (command) ++image;
            continue;
        }
        if (command == 0) {
            bar->addSeparator();
            continue;
        }
        QIcon icon;
        // A strip too short for this picture leaves the button without an icon.
        if (!strip.isNull() && (image + 1) * tb->second.cx <= strip.width())
            icon = QIcon(strip.copy(image * tb->second.cx, 0, tb->second.cx, tb->second.cy));
        ++image;
        const int c = command;
        QString tip;
        if (auto s = module_->strings.find(command); s != module_->strings.end()) {
            tip = QString::fromStdU16String(s->second);
            // "fly-by help\ntool tip"
            if (int nl = int(tip.indexOf(QLatin1Char('\n'))); nl >= 0) tip = tip.mid(nl + 1);
        }
        // A command without a text shows its number, so the button is never blank.
        QAction* action = bar->addAction(icon, tip.isEmpty() ? QString::number(c) : tip);
        action->setObjectName(QStringLiteral("tool%1").arg(c));
        action->setData(c);
        action->setToolTip(tip);
        QObject::connect(action, &QAction::triggered, bar, [this, c] { handler_(c); });
        // A command found on several bars has one action on each, and lookups return the first one
        // made. The main bar is filled first, so its button wins.
        if (!actions_.count(c)) actions_[c] = action;
    }
    // Boxes beyond the list go at the end.
    for (auto& [at, box] : boxes)
        if (at >= index) bar->addWidget(box);
}

// Goes in front of the palette bar, which puts the page bar at the start of the second row.
void CFrameBars::insertPageBar(QMainWindow& window, QToolBar* pageBar) const {
    window.insertToolBar(bars_.at(kPaletteBar), pageBar);
}

// Asking for one held bar fills all four. The main and palette bars are excepted because they are
// already complete; an unknown id gives null.
QToolBar* CFrameBars::bar(int id) const {
    if (held_ && id != kMainBar && id != kPaletteBar) buildHeld();
    auto it = bars_.find(id);
    return it == bars_.end() ? nullptr : it->second;
}

// Looks among the finished buttons first and builds the held bars only when the command is not
// there. A command that no bar has therefore also triggers the build before null is returned.
QAction* CFrameBars::action(int command) const {
    auto it = actions_.find(command);
    if (it == actions_.end() && held_) {
        buildHeld();
        it = actions_.find(command);
    }
    return it == actions_.end() ? nullptr : it->second;
}

}  // namespace viewerui
