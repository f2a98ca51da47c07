// libtiff's messages: silenced, since the library reports by result only,
// and counted where a failure must show what libtiff only logged (a strip
// the CCITT decoder handed back after a bad code word).
#pragma once

typedef struct TIFFOpenOptions TIFFOpenOptions;

namespace bxpages {

// libtiff's own handlers, for every handle, print nothing.
void quietlibtiff();

// Counts libtiff's errors and warnings about the handles opened with
// countingoptions, reported on this thread while it lives. Scopes nest: the
// innermost counts.
class tiffmessages_c {
public:
    tiffmessages_c();
    ~tiffmessages_c();
    tiffmessages_c(const tiffmessages_c&) = delete;
    tiffmessages_c& operator=(const tiffmessages_c&) = delete;

    int errors() const { return errors_; }
    int warnings() const { return warnings_; }

    // Called by the handlers for the current scope.
    static void onerror();
    static void onwarning();

private:
    tiffmessages_c* outer_;
    int errors_ = 0;
    int warnings_ = 0;
};

// Options for TIFFClientOpenExt and TIFFFdOpenExt whose handlers print
// nothing and count into the thread's current tiffmessages_c (none: the
// message is dropped). Free with TIFFOpenOptionsFree; null without memory.
TIFFOpenOptions* countingoptions();

}  // namespace bxpages
