// CPageBar: the main frame's page bar (tool bar 32772): ten pages back, up
// to ten page buttons, ten pages forward, filled from the active view. Each
// button triggers its command through the frame; the page buttons carry
// their page number as text.
#pragma once

#include <QToolBar>

#include <functional>

namespace viewerui {

class CPageBar : public QToolBar {
    Q_OBJECT
public:
    explicit CPageBar(const QString& title, QWidget* parent = nullptr);

    // Rebuilds the buttons for the count and the first page (the view's,
    // which the fill rule gave) and checks the current page's button.
    void fill(int pageCount, int first, int currentPage);
    // Empties the bar.
    void clearPages();
    // The command of each button in order (tests, states).
    QList<int> commands() const;
    // Where the buttons send their commands.
    void setCommandHandler(std::function<void(int)> handler) { handler_ = std::move(handler); }
    // Enables and checks the buttons as `state` says (command -> enabled, checked).
    void updateStates(const std::function<std::pair<bool, bool>(int)>& state);

private:
    std::function<void(int)> handler_;
};

}  // namespace viewerui
