/*
 * Forwards the template field and stamp library calls to two component modules loaded at run time.
 * Each exported function goes to one of two process-wide bindings, reze() or stamps(), which looks
 * up the matching function address and calls it with the arguments unchanged. A binding loads its
 * default module on the first call that finds none loaded, so registering one beforehand is
 * optional. When the module or the wanted function is absent, the call gives -1. Registering
 * another module drops the previous one and its addresses first.
 */
#include "qqlibs/binding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "w32/folders.h"
#include "w32/module.h"

namespace qqlibs {
namespace {

constexpr std::size_t kEntries = 11;
// These values index both name tables and the address table, so their order must match the names
// below; note that Last comes after Prev. A name out of place would bind a call to a function of
// another meaning, possibly with another signature.
enum Entry { Open, Create, Close, First, Next, Prev, Last, Index, Modify, Add, Delete };

constexpr std::array<const char*, kEntries> kRezeNames = {
    "tm_RezeOpenLibrary", "tm_RezeCreateLibrary", "tm_RezeCloseLibrary", "tm_RezeGetFirst",
    "tm_RezeGetNext",     "tm_RezeGetPrev",       "tm_RezeGetLast",      "tm_RezeGetIndex",
    "tm_RezeModify",      "tm_RezeAdd",           "tm_RezeDelete"};
constexpr std::array<const char*, kEntries> kStampNames = {
    "st_StampOpenLibrary", "st_StampCreateLibrary", "st_StampCloseLibrary", "st_StampGetFirst",
    "st_StampGetNext",     "st_StampGetPrev",       "st_StampGetLast",      "st_StampGetIndex",
    "st_StampModify",      "st_StampAdd",           "st_StampDelete"};

// A static inside the function is built on first use, so the folder can be set or read even while
// other static objects are still being initialized. An empty string means that no override is set.
std::string& folderOverride() {
    static std::string folder;
    return folder;
}

// One library's binding: the loaded component and its entry addresses.
template <class Record>
class Binding {
public:
    using OpenFn = int16_t (*)(const char*);
    using CloseFn = int16_t (*)(int16_t);
    using ReadFn = int16_t (*)(int16_t, Record*);
    using IndexFn = int16_t (*)(int16_t, int16_t, Record*);
    using ModifyFn = int16_t (*)(int16_t, int16_t, const Record*);
    using AddFn = int16_t (*)(int16_t, const Record*);
    using DeleteFn = int16_t (*)(int16_t, int16_t);

    // atUnload: called once after the first load, to free the component when
    // the engine leaves the process (or null).
    Binding(const char* defaultName, const std::array<const char*, kEntries>& names, void (*atUnload)() = nullptr)
        : defaultName_(defaultName), names_(names), atUnload_(atUnload) {}

    // Unloads the current module before trying the new one, so a failure leaves nothing loaded
    // rather than the old module. A null or empty name therefore works as an unload that returns
    // -1. After any failure the next library call tries the default component.
    int16_t registerModule(const char* name) {
        unregisterModule();
        entries_.fill(nullptr);
        if (!name || !*name) return -1;
        const std::string path = componentPath(name);
        module_ = w32::LoadLibraryA(path.c_str());
        if (!module_) return -1;
        // Registered after the loader's own state exists, so it runs before
        // that is torn down; with the engine's own handle, so it also runs
        // when the engine is unloaded.
        if (atUnload_ && !unloadHooked_) unloadHooked_ = std::atexit(atUnload_) == 0;
        // A name the module lacks does not fail the registration: its slot holds null, and only
        // calls through that slot return -1.
        for (std::size_t i = 0; i < kEntries; ++i) entries_[i] = w32::GetProcAddress(module_, names_[i]);
        return 0;
    }

    // Clears the addresses along with the module, since they point into code that may no longer be
    // mapped. The registered name is not remembered: the next library call loads the default
    // component, even if another had been registered.
    int16_t unregisterModule() {
        if (!module_) return -1;
        w32::FreeLibrary(module_);
        module_ = nullptr;
        entries_.fill(nullptr);
        return 0;
    }

    // The entry, loading the default component first when none is loaded;
    // null when it is not bound.
    template <class Fn>
    Fn entry(Entry e) {
        // The result can be ignored because a failed load leaves every slot null, which the
        // callers turn into -1. The load is then tried again on the next call.
        if (!module_) registerModule(defaultName_);
        // Nothing checks the signature here: Fn must be the type that belongs to e, as the
        // wrappers below pair them.
        return reinterpret_cast<Fn>(entries_[e]);
    }

    // Serves both Open and Create, which share a signature; e picks which one runs.
    int16_t open(Entry e, const char* path) {
        auto fn = entry<OpenFn>(e);
        return fn ? fn(path) : -1;
    }
    int16_t close(int16_t library) {
        auto fn = entry<CloseFn>(Close);
        return fn ? fn(library) : -1;
    }
    // Serves First, Next, Prev and Last. The record is passed on as a pointer, so the component
    // works directly in the caller's buffer, which must have the full size of Record.
    int16_t read(Entry e, int16_t library, Record* record) {
        auto fn = entry<ReadFn>(e);
        return fn ? fn(library, record) : -1;
    }
    int16_t byIndex(int16_t library, int16_t index, Record* record) {
        auto fn = entry<IndexFn>(Index);
        return fn ? fn(library, index, record) : -1;
    }
    int16_t modify(int16_t library, int16_t index, const Record* record) {
        auto fn = entry<ModifyFn>(Modify);
        return fn ? fn(library, index, record) : -1;
    }
    int16_t add(int16_t library, const Record* record) {
        auto fn = entry<AddFn>(Add);
        return fn ? fn(library, record) : -1;
    }
    int16_t remove(int16_t library, int16_t index) {
        auto fn = entry<DeleteFn>(Delete);
        return fn ? fn(library, index) : -1;
    }

private:
    const char* defaultName_;
    // Held by reference, so the table must outlive the binding; the constants above last for the
    // whole process.
    const std::array<const char*, kEntries>& names_;
    void (*atUnload_)();
    // Set only when std::atexit accepts the hook, so a refusal is tried again at the next load,
    // while later loads after a success do not add a second hook.
    bool unloadHooked_ = false;
    w32::HMODULE module_ = nullptr;
    std::array<w32::FARPROC, kEntries> entries_{};
};

Binding<_reze_record_struct>& reze() {
    // Never destroyed: the template field component stays until the process ends.
    static auto* binding = new Binding<_reze_record_struct>("reze32.so", kRezeNames);
    return *binding;
}

// Declared ahead because stamps() passes its address while its body calls stamps(). It has to be a
// plain function, as std::atexit takes no argument that could carry the binding.
void freeStampComponent();

// Allocated and never deleted, so the binding still exists when the exit hook reaches it, whatever
// the order in which static objects are destroyed.
Binding<_stamp_record_struct>& stamps() {
    static auto* binding = new Binding<_stamp_record_struct>("rizi32.so", kStampNames, &freeStampComponent);
    return *binding;
}

// Harmless when the module is already unloaded: unregisterModule then returns -1 and does nothing.
void freeStampComponent() { stamps().unregisterModule(); }

}  // namespace

// Takes effect at the next load; a module already loaded stays. An empty folder restores the
// program folder.
void setComponentFolder(const std::string& folder) { folderOverride() = folder; }

std::string componentFolder() {
    return folderOverride().empty() ? w32::folders::programFolder() : folderOverride();
}

// Turns a module name into a file path. A name with a slash is used as it stands; otherwise
// "RIZI32.DLL" becomes "rizi32.so" in the component folder, while a name without the .dll ending
// keeps its case and spelling.
std::string componentPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    std::string file = name;
    // Requires at least one character before the four of the extension, so a bare ".dll" is not
    // reduced to ".so".
    if (file.size() > 4) {
        std::string ext = file.substr(file.size() - 4);
        // The unsigned char parameter matters: std::tolower is undefined for negative values,
        // which a plain char above 127 may have.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".dll") {
            file = file.substr(0, file.size() - 4);
            std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
            file += ".so";
        }
    }
    return componentFolder() + "/" + file;
}

}  // namespace qqlibs

using qqlibs::reze;
using qqlibs::stamps;

QQLIBS_API int16_t qq_RezeRegisterDll(const char* path) { return reze().registerModule(path); }
QQLIBS_API int16_t qq_RezeUnregisterDll() { return reze().unregisterModule(); }
QQLIBS_API int16_t qq_RezeOpenLibrary(const char* p) { return reze().open(qqlibs::Open, p); }
QQLIBS_API int16_t qq_RezeCreateLibrary(const char* p) { return reze().open(qqlibs::Create, p); }
// Library handles pass through untouched in both directions. This layer neither checks nor stores
// them, so they have meaning only to the component that issued them.
QQLIBS_API int16_t qq_RezeCloseLibrary(int16_t l) { return reze().close(l); }
QQLIBS_API int16_t qq_RezeGetFirst(int16_t l, _reze_record_struct* r) { return reze().read(qqlibs::First, l, r); }
QQLIBS_API int16_t qq_RezeGetNext(int16_t l, _reze_record_struct* r) { return reze().read(qqlibs::Next, l, r); }
QQLIBS_API int16_t qq_RezeGetPrev(int16_t l, _reze_record_struct* r) { return reze().read(qqlibs::Prev, l, r); }
QQLIBS_API int16_t qq_RezeGetLast(int16_t l, _reze_record_struct* r) { return reze().read(qqlibs::Last, l, r); }
QQLIBS_API int16_t qq_RezeGetIndex(int16_t l, int16_t i, _reze_record_struct* r) { return reze().byIndex(l, i, r); }
QQLIBS_API int16_t qq_RezeModify(int16_t l, int16_t i, const _reze_record_struct* r) { return reze().modify(l, i, r); }
QQLIBS_API int16_t qq_RezeAdd(int16_t l, const _reze_record_struct* r) { return reze().add(l, r); }
QQLIBS_API int16_t qq_RezeDelete(int16_t l, int16_t i) { return reze().remove(l, i); }

QQLIBS_API int16_t qq_StampRegisterDll(const char* path) { return stamps().registerModule(path); }
QQLIBS_API int16_t qq_StampUnregisterDll() { return stamps().unregisterModule(); }
QQLIBS_API int16_t qq_StampOpenLibrary(const char* p) { return stamps().open(qqlibs::Open, p); }
QQLIBS_API int16_t qq_StampCreateLibrary(const char* p) { return stamps().open(qqlibs::Create, p); }
QQLIBS_API int16_t qq_StampCloseLibrary(int16_t l) { return stamps().close(l); }
QQLIBS_API int16_t qq_StampGetFirst(int16_t l, _stamp_record_struct* r) { return stamps().read(qqlibs::First, l, r); }
QQLIBS_API int16_t qq_StampGetNext(int16_t l, _stamp_record_struct* r) { return stamps().read(qqlibs::Next, l, r); }
QQLIBS_API int16_t qq_StampGetPrev(int16_t l, _stamp_record_struct* r) { return stamps().read(qqlibs::Prev, l, r); }
QQLIBS_API int16_t qq_StampGetLast(int16_t l, _stamp_record_struct* r) { return stamps().read(qqlibs::Last, l, r); }
QQLIBS_API int16_t qq_StampGetIndex(int16_t l, int16_t i, _stamp_record_struct* r) {
    return stamps().byIndex(l, i, r);
}
QQLIBS_API int16_t qq_StampModify(int16_t l, int16_t i, const _stamp_record_struct* r) {
    return stamps().modify(l, i, r);
}
QQLIBS_API int16_t qq_StampAdd(int16_t l, const _stamp_record_struct* r) { return stamps().add(l, r); }
QQLIBS_API int16_t qq_StampDelete(int16_t l, int16_t i) { return stamps().remove(l, i); }
