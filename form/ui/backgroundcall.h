// The form's network calls (the connection test, the online cover list, the
// password reset, the gateway's send) run on a worker thread of their own,
// so that the window keeps painting and answering while the peer takes its
// time. Meanwhile a small modal box says what is under way and offers
// Cancel; until it shows, user input to the windows is held back, so the
// call's owner stays as it was. Escape, while the box shows, cancels the
// call and reaches no window; a key held down then reaches none either after
// the box has gone, until it is let go and pressed afresh.
//
// Cancel ends the wait at once: the abort given with the call is asked to end
// it (a socket shut down, a transfer stopped), and whatever the call still
// does must not reach the form, which goes on as before the call. The work
// therefore owns everything it touches (shared pointers, copies). A worker
// that has not ended yet is counted; the program waits for such workers,
// bounded, before it ends.
#pragma once

#include <chrono>
#include <functional>

#include <QString>

class QProgressDialog;
class QWidget;

namespace bxformui {

class CBackgroundCall {
public:
    // Runs `work` on a worker thread and waits, the GUI thread's events going
    // on. True when the work finished; false when the user pressed Cancel,
    // also when the work had ended a moment before the Cancel was seen
    // (then `abort`, when given, has been called on this thread).
    static bool run(QWidget* owner, const QString& text, std::function<void()> work,
                    std::function<void()> abort = {});

    // The box of the call under way (created hidden), or null.
    static QProgressDialog* current();
    // Workers still running (after a Cancel, until their call ends).
    static int running();
    // Waits for them at most `bound`; false when some still run.
    static bool waitForAll(std::chrono::milliseconds bound);
};

}  // namespace bxformui
