/*
 * Builds a fixed-size Qt dialog from a dialog template of a resource module. findDialogTemplate
 * looks the template up, and the constructor turns its controls into child widgets in template
 * order, placed by coordinates and without a layout. The font has to be set first, because the
 * dialog units are measured in it. Widgets are filed under their control ids, which is how
 * control() finds them again.
 */
#include "uikit/resdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace uikit {

namespace {
QString templateText(const std::u16string& s) { return QString::fromStdU16String(s); }

// A text without its mnemonic marks: "&&" is one '&', a lone '&' goes.
QString withoutMnemonic(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // The second '&' is consumed together with the first, so it cannot start a mark of its
            // own: "&Save && E&xit" becomes "Save & Exit".
            if (i + 1 < text.size() && text[i + 1] == u'&') out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// The controls a label's mnemonic can lead to: the ones that take the focus.
bool takesFocus(ulvhlps::res::controlkind kind) {
    using K = ulvhlps::res::controlkind;
    switch (kind) {
    case K::label:
    case K::groupbox:
    case K::tabs:
    case K::progress:
    case K::icon:
    case K::image: return false;
    default: return true;
    }
}

QWidget* makeControl(const ulvhlps::res::control& c, QWidget* parent) {
    using K = ulvhlps::res::controlkind;
    namespace r = ulvhlps::res;
    const QString text = templateText(c.text);
    switch (c.kind) {
    case K::label: return new QLabel(text, parent);
    case K::button:
    case K::defbutton: {
        auto* b = new QPushButton(text, parent);
        // A push button in a QDialog is auto-default unless told otherwise and would take over
        // Enter when focused; with this off only the template's defbutton answers it.
        b->setAutoDefault(false);
        b->setDefault(c.kind == K::defbutton);
        return b;
    }
    case K::checkbox: return new QCheckBox(text, parent);
    case K::radiobutton: return new QRadioButton(text, parent);
    case K::groupbox: return new QGroupBox(text, parent);
    case K::edit:
        if (c.flags & r::ctl_multiline) {
            auto* e = new QPlainTextEdit(parent);
            e->setPlainText(text);
            e->setReadOnly(c.flags & r::ctl_readonly);
            // Tab moves the focus on unless the control wants Return for itself; then Tab is typed
            // into the text as well.
            e->setTabChangesFocus(!(c.flags & r::ctl_wantreturn));
            return e;
        } else {
            auto* e = new QLineEdit(text, parent);
            e->setReadOnly(c.flags & r::ctl_readonly);
            if (c.flags & r::ctl_password) e->setEchoMode(QLineEdit::Password);
            return e;
        }
    case K::combobox: return new QComboBox(parent);
    case K::listbox: return new QListWidget(parent);
    case K::listview:
    case K::treeview: return new QTreeWidget(parent);
    case K::progress: return new QProgressBar(parent);
    // These kinds get an empty label; the template's text is not put into it.
    case K::tabs:
    case K::icon:
    case K::image: return new QLabel(parent);
    }
    // A kind without a case above still gets a widget, so that the constructor can place it and
    // file it under its id.
    return new QWidget(parent);
}
}  // namespace

CResourceDialog::CResourceDialog(const ulvhlps::res::dialog* tpl, QWidget* parent) : QDialog(parent) {
    // Without a template the dialog stays empty, and control() returns null for every id.
    if (!tpl) return;
    setWindowTitle(templateText(tpl->caption));
    // Must come before the metrics below, which measure the dialog's current font. A point size of
    // 0 keeps the font the dialog already has.
    if (tpl->fontpoints) setFont(QFont(templateText(tpl->fontface), tpl->fontpoints));
    // Dialog units: a quarter of the average character width, an eighth of the height.
    const QFontMetrics fm(font());
    const double baseX = fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 52.0;
    const double baseY = fm.height();
    // Adding 0.5 before the cut to int rounds to the nearest pixel. With baseX 7 and baseY 16, a
    // control 50 units wide and 14 high gets 87.5, so 88, by 28 pixels.
    auto px = [&](int v) { return int(v * baseX / 4 + 0.5); };
    auto py = [&](int v) { return int(v * baseY / 8 + 0.5); };
    // A label's '&' marks its mnemonic, which leads to the next control in
    // the template's order that takes the focus; without one it is dropped.
    QLabel* pendingLabel = nullptr;
    // Ends the wait of the pending label, if there is one: with a widget it becomes the label's
    // buddy, with null the label loses its marks, as a QLabel without a buddy would show the '&'
    // itself.
    auto settle = [&](QWidget* buddy) {
        if (!pendingLabel) return;
        if (buddy) pendingLabel->setBuddy(buddy);
        else pendingLabel->setText(withoutMnemonic(pendingLabel->text()));
        pendingLabel = nullptr;
    };
    for (const auto& c : tpl->controls) {
        QWidget* w = makeControl(c, this);
        if (takesFocus(c.kind)) settle(w);
        if (c.kind == ulvhlps::res::controlkind::label && c.text.find(u'&') != std::u16string::npos) {
            // A label still waiting here met no control that takes the focus before this one, so
            // it gives up its mnemonic. At most one label waits at a time.
            settle(nullptr);
            pendingLabel = static_cast<QLabel*>(w);
        }
        w->setGeometry(px(c.x), py(c.y), px(c.cx), py(c.cy));
        if (c.flags & ulvhlps::res::ctl_disabled) w->setEnabled(false);
        if (c.flags & ulvhlps::res::ctl_hidden) w->hide();
        // A control with a negative id is shown but cannot be looked up. When two controls share
        // an id, control() returns the later one.
        if (c.id >= 0) {
            w->setObjectName(QStringLiteral("c%1").arg(c.id));
            controls_[c.id] = w;
        }
    }
    // A marked label with no focusable control behind it is still waiting after the loop.
    settle(nullptr);
    setFixedSize(px(tpl->cx), py(tpl->cy));
}

QWidget* CResourceDialog::control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

std::shared_ptr<const ulvhlps::res::dialog> findDialogTemplate(w32::HMODULE module, int id) {
    auto m = ulvhlps::res::find(module);
    if (!m) return nullptr;
    auto it = m->dialogs.find(static_cast<std::uint16_t>(id));
    if (it == m->dialogs.end()) return nullptr;
    // The pointer shares ownership of the whole module entry while pointing at the dialog inside
    // it, so the template stays valid for as long as the caller holds it.
    return std::shared_ptr<const ulvhlps::res::dialog>(m, &it->second);
}

}  // namespace uikit
