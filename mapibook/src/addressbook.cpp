#include "mapibook/addressbook.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "mapibook/background.h"
#include "mapibook/log.h"
#include "mapibook/pickermodel.h"
#include "w32/text.h"

namespace mapibook {
namespace {

// The mobile switch of the last selection and why the thread's last one
// failed: the only state a call leaves.
int g_mobile = 0;
// Plain bytes: a thread-local object with a destructor would be destroyed at
// the thread's end, after the host may have unloaded this module.
constexpr std::size_t kFailureBytes = 4096;
thread_local char t_failure[kFailureBytes];

void setFailure(std::string_view why) {
    const std::size_t n = w32::text::utf8CutLength(why, kFailureBytes - 1);
    std::memcpy(t_failure, why.data(), n);
    t_failure[n] = 0;
}

unsigned low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<w32::UINT_PTR>(p)); }

}  // namespace

int selectRec(w32::UINT_PTR parent, const char* caption, MapiRecipientCallback callback, void* context, int mobile,
              Picker& picker) {
    g_mobile = mobile;
    setFailure("");
    logText(">> ABSelectRec(0x%x,0x%x)\n", static_cast<unsigned>(parent), low32(reinterpret_cast<const void*>(callback)));
    int result = BXAB_E_NOCALLBACK;
    if (callback) {
        try {
            result = selectFromSources(readSourceSettings(), picker, caption ? caption : "", callback, context,
                                       g_mobile != 0);
        } catch (...) {
            logText("Exception caught in function 'BXABSelectRec'");
            result = BXAB_E_FAILED;
        }
    }
    if (result != BXAB_E_FAILED) setFailure("");
    logText("<< ABSelectRec() = %d", result);
    return result;
}

int checkAddressBook(const SourceSettings& settings) {
    logText(">> BXABCheckMapi()");
    int result = 0;
    for (const auto& source : configuredSources(settings))
        if (source->readable()) {
            result = 1;
            break;
        }
    if (!result) logText("No contact source is configured or readable");
    logText("<< BXABCheckMapi() = %d", result);
    return result;
}

const char* lastFailure() { return t_failure; }

bool loadSources(std::vector<std::unique_ptr<ContactSource>>& sources, const std::string& search, ContactBook& book,
                 std::string* why) {
    logText(">> InitABList()");
    bool any = false;
    for (auto& source : sources) {
        std::string name = source->name();
        logText("AB name: %s", name.c_str());
        ContactBook part;
        std::string error;
        bool read = false;
        try {
            read = source->read(search, part, error);
        } catch (...) {
            logText("Exception caught in function 'InitABList'");
            error = "exception";
        }
        if (!read) {
            logText("FAILED: reading %s: %s", name.c_str(), error.c_str());
            if (why) *why += (why->empty() ? "" : "\n") + name + ": " + error;
            continue;
        }
        any = true;
        book.append(std::move(part));
    }
    if (sources.empty()) logText("No contact source is configured");
    unsigned code = any ? 0u : 0x80004005u;
    logText("<< InitABList() = %x", code);
    return any;
}

int selectFromSources(const SourceSettings& settings, Picker& picker, const std::string& caption,
                      MapiRecipientCallback callback, void* context, bool mobile) {
    auto sources = configuredSources(settings);
    ContactBook book;
    // Directories are asked off the GUI thread: the host's windows keep
    // painting while a slow or silent one runs into its time-out, and the
    // user may give the request up (the host's window is then as it was).
    std::atomic<bool> stopped{false};
    auto stopSources = [&sources] {
        for (auto& s : sources) s->stop();
    };
    auto stop = [&stopSources, &stopped] {
        stopped = true;
        stopSources();
    };
    std::string why;
    if (!runOffGuiThread([&] { return loadSources(sources, "", book, &why); }, picker.waiting(), stop)) {
        if (!stopped) {
            setFailure(sources.empty() ? "No contact source is configured" : why);
            return BXAB_E_FAILED;
        }
        logText("The address book was given up while its sources were read");
        return BXAB_OK;
    }

    PickerModel model;
    model.setBook(std::move(book));
    bool searching = false;
    for (const auto& s : sources) searching = searching || s->searches();
    if (searching)
        model.setRequery([&sources, &picker, &stopSources](const std::string& search, ContactBook& fresh) {
            return runOffGuiThread([&] { return loadSources(sources, search, fresh); }, picker.waiting(),
                                   stopSources);
        });
    // Once the user gave up a member's lookup, the others are passed over.
    MemberLookup lookup = [&sources, &picker, &stop, &stopped](const std::string& reference, Contact& member,
                                                               std::string& error) {
        using Lookup = ContactSource::Lookup;
        if (stopped) return Lookup::None;
        Lookup answer = Lookup::None;
        runOffGuiThread(
            [&] {
                for (auto& s : sources) {
                    std::string why;
                    const Lookup one = s->lookup(reference, member, why);
                    if (one == Lookup::Found) {
                        answer = one;
                        return true;
                    }
                    // Another source may still hold it; the failure is told when none does.
                    if (one == Lookup::Failed && answer != Lookup::Failed) {
                        answer = one;
                        error = s->name() + ": " + why;
                    }
                }
                return true;
            },
            picker.waiting(), stop);
        return stopped && answer != Lookup::Found ? Lookup::None : answer;
    };
    std::string unread;
    const int result = selectRecipients(model, picker, caption, callback, context, mobile, lookup, &unread);
    if (result == BXAB_E_FAILED && !unread.empty()) setFailure(unread);
    return result;
}

}  // namespace mapibook
