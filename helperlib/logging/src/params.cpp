/*
 * Turns a caller's parameter list and its variable arguments into a vector of Param. readparams
 * normalises the list, then walks it name by name, and kindof decides which type va_arg takes for
 * each name. Only the order of the names ties list and arguments together, so a wrong kind for one
 * name could spoil the values after it. findparam looks names up in the result.
 */
#include "params.h"

#include "w32/text.h"
#include "w32/types.h"

namespace ulvlog {

namespace {

enum class Kind { String, Integer, Pointer };

// Compares exactly, so the name must already be normalised: "%Source" would fall through to
// Pointer and lose its text.
Kind kindof(std::u16string_view name) {
    for (auto s : {u"%source", u"%csvlogname", u"%csvlogpath", u"%productdirectory", u"%productregistry"})
        if (name == s) return Kind::String;
    for (auto s : {u"%locking", u"%loglevel", u"%outputtype", u"%csvlimit", u"%usefile"})
        if (name == s) return Kind::Integer;
    // %userfunctions and parameters this library does not know: one
    // pointer-sized value (ints and pointers take one slot each on x86-64).
    return Kind::Pointer;
}

}  // namespace

std::u16string normaliselist(bool wide, const void* list) {
    std::u16string in = wide ? std::u16string(w32::text::view(static_cast<const w32::WCHAR*>(list)))
                             : w32::text::toWide(static_cast<const char*>(list));
    std::u16string out;
    // "%Source; %CSV_LogName" becomes "%source;%csvlogname": the blank and the underscore are
    // dropped, the capitals folded.
    for (char16_t c : in) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'%' || c == u';') out += c;
    }
    return out;
}

bool readparams(bool wide, const void* list, va_list args, std::vector<Param>* out) {
    out->clear();
    if (!list) return false;
    std::u16string norm = normaliselist(wide, list);
    if (norm.empty() || norm.find(u"%source") == std::u16string::npos) return false;
    if (norm.find(u"%productdirectory") != std::u16string::npos &&
        norm.find(u"%productregistry") != std::u16string::npos)
        return false;

    va_list ap;
    // Reads from a copy, so the caller's own list stays where it was. The copy needs its va_end,
    // which is why the loop below leaves by break and not by return.
    va_copy(ap, args);
    bool ok = true;
    std::size_t pos = 0;
    // The last name sets pos to size + 1, which ends the loop. After a trailing ';' pos equals
    // size, and the one empty name found there is skipped.
    while (pos <= norm.size()) {
        std::size_t end = norm.find(u';', pos);
        if (end == std::u16string::npos) end = norm.size();
        std::u16string name = norm.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty()) continue;
        if (name == u"%stop") break;
        Param p;
        p.name = name;
        switch (kindof(name)) {
        case Kind::String:
            if (wide) {
                auto s = va_arg(ap, const w32::WCHAR*);
                if (!s) ok = false;
                else p.text = std::u16string(w32::text::view(s));
            } else {
                auto s = va_arg(ap, const char*);
                if (!s) ok = false;
                else p.text = w32::text::toWide(s);
            }
            break;
        case Kind::Integer:
            p.number = va_arg(ap, int);
            break;
        case Kind::Pointer:
            p.pointer = va_arg(ap, void*);
            break;
        }
        // The parameters read before a missing string stay in *out, so callers must go by the
        // result.
        if (!ok) break;
        out->push_back(std::move(p));
    }
    va_end(ap);
    return ok;
}

const Param* findparam(const std::vector<Param>& params, std::u16string_view name) {
    for (const auto& p : params)
        if (p.name == name) return &p;
    return nullptr;
}

}  // namespace ulvlog
