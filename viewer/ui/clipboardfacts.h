// What the commands' states need to know of the clipboard, read once after
// each change of it. On X every question to QClipboard goes to the server
// (and to the owner's program), and the states are asked for each of the
// frame's commands at every update: asked live, opening a fax and turning
// a page waited for thousands of round trips.
#pragma once

#include <QObject>

#include <functional>

namespace viewerui {

struct ClipboardFacts {
    bool text = false;         // plain text (a note's paste)
    bool image = false;        // a picture (saving the clipboard picture)
    bool annotations = false;  // the annotation layer's own block
    bool pasteable() const { return text || image || annotations; }
};

// The clipboard's facts; its data is read only on the first call after a change.
ClipboardFacts clipboardFacts();

// Calls `changed` (while `context` lives) after each change of the
// clipboard, when clipboardFacts() already gives the new facts.
void onClipboardChange(QObject* context, std::function<void()> changed);

// Until the program's window is first on the screen its start does not
// wait for the clipboard (dozens of round trips to the server and to the
// owner's program): held, the facts say nothing is there; let go, they are
// read, and the watchers of changes are told as for a change.
void holdClipboardFacts();
void releaseClipboardFacts();

}  // namespace viewerui
