// Rules import and export: the routing rules of one type between the fax
// server's rule database and a rule file (ANSI, CR LF).
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>

#include "bxsetuphlp/exports.h"
#include "rulefile.h"
#include "servername.h"
#include "ulvhlps/textfile.h"
#include "userdb.h"
#include "w32/file.h"
#include "w32/module.h"
#include "w32/text.h"

namespace {

using namespace bxsetup;

// The bit in ObjectFlags that says a rule has a printer in AP_Assign. Export writes the printer
// field only when it is set, and import sets it along with the printer.
constexpr std::int32_t kAutoPrint = 0x100;

// Accepts 1 to 512 characters. Counting stops at 513, so a longer or unterminated text is not read
// any further.
bool bounded(const w32::WCHAR* text) {
    if (!text) return false;
    std::size_t n = 0;
    while (n <= 512 && text[n]) ++n;
    return n > 0 && n <= 512;
}

// Changes only A to Z, independent of the locale; other letters stay as they are.
std::u16string lowered(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// Must succeed before the callers dereference rules and directory. The type is matched without
// regard to case and handed back in lower case.
bool checkargs(ruledb_i** rules, dirsearch_i** directory, const w32::WCHAR* type, const w32::WCHAR* path,
               std::u16string& lowertype) {
    if (!rules || !*rules || !directory || !*directory || !bounded(type) || !bounded(path)) return false;
    lowertype = lowered(std::u16string(w32::text::view(type)));
    return lowertype == u"ocr" || lowertype == u"did" || lowertype == u"csid";
}

// Picks the most readable text there is: the display name, else the default mail address, else the
// id itself.
std::u16string membertext(bxulvdbptr_c& db, const std::u16string& id) {
    std::u16string text;
    if (db.getdisplayname(id, text) && !text.empty()) return text;
    if (db.resolvetodefaultmailaddress(id, text, nullptr)) return text;
    return id;
}

// The fax server's user utility, when it lies beside this library.
using isbrevonixuser_t = int (*)(const w32::WCHAR*, ruledb_i*, dirsearch_i*, int, const w32::WCHAR*);

// Holds the module for as long as check may be called; check stays null when the module or its
// function is not found. An instance must not be copied, since both copies would free the same
// handle.
struct userutility {
    w32::HMODULE module = nullptr;
    isbrevonixuser_t check = nullptr;
    userutility() {
        std::string path = libraryfolder() + "/bxusers.so";
        module = w32::LoadLibraryA(path.c_str());
        if (module) check = reinterpret_cast<isbrevonixuser_t>(w32::GetProcAddress(module, "bxusers_IsBrevonixUser"));
    }
    ~userutility() {
        if (module) w32::FreeLibrary(module);
    }
};

}  // namespace

// Writes one line for each rule: the value, the members, then the printer if the rule has one. A
// failed call on the database or the file ends the export with 0. A rule that cannot be quoted is
// left out and the rest are still written, but the result is 0 then too.
int bxsetuphlp_exportrules_w(ruledb_i** rules, dirsearch_i** directory, int usermode, const w32::WCHAR* ruletype,
                             const w32::WCHAR* path) {
    std::u16string type;
    if (!checkargs(rules, directory, ruletype, path, type)) return 0;
    bxulvdbptr_c db(1, usermode, nullptr, *rules, nullptr, nullptr, *directory);
    ulvhlps::textfile_c file;
    std::string narrowpath = w32::text::fromWide(w32::text::view(path));
    if (!file.create(narrowpath.c_str(), 2)) return 0;
    std::shared_ptr<ruleenum_i> all;
    if ((*rules)->enumrules(u"", std::u16string(w32::text::view(ruletype)), all) < 0 || !all) return 0;
    if (all->reset() < 0) return 0;
    int result = 1;
    for (;;) {
        std::shared_ptr<rule_i> rule;
        HRESULT hr = all->next(rule);
        if (hr < 0) return 0;
        // A code that is neither an error nor S_OK_ marks the end of the list; the member loop
        // below works the same way.
        if (hr != S_OK_ || !rule) break;
        variant value, flags, printer;
        if (rule->getproperty(u"ObjectValue", value) < 0 || rule->getproperty(u"ObjectFlags", flags) < 0) return 0;
        std::vector<std::u16string> fields{varianttext(value)};
        std::shared_ptr<memberenum_i> members;
        if (rule->getmembers(members) < 0 || !members || members->reset() < 0) return 0;
        for (;;) {
            std::u16string id;
            hr = members->next(id);
            if (hr < 0) return 0;
            if (hr != S_OK_) break;
            fields.push_back(membertext(db, id));
        }
        if (variantint(flags) & kAutoPrint) {
            if (rule->getproperty(u"AP_Assign", printer) < 0) return 0;
            fields.push_back(u"autoprint_" + varianttext(printer));
        }
        auto line = ruleline(fields);
        if (!line) {
            // A text with both quote kinds cannot be read back as one field.
            result = 0;
            continue;
        }
        if (file.writeline(w32::text::fromWide(*line).c_str()) < 0) return 0;
    }
    file.close();
    return result;
}

// Reads the file line by line and extends the rule with the line's value, or creates it. A line
// whose rule cannot be found or created is skipped, but a failure while changing or saving a rule
// returns 0. Rules saved for earlier lines are not rolled back, and members missing from the file
// are not removed.
int bxsetuphlp_importrules_w(ruledb_i** rules, dirsearch_i** directory, int usermode, const w32::WCHAR* ruletype,
                             const w32::WCHAR* path) {
    std::u16string type;
    if (!checkargs(rules, directory, ruletype, path, type)) return 0;
    bxulvdbptr_c db(1, usermode, nullptr, *rules, nullptr, nullptr, *directory);
    userutility users;
    ulvhlps::textfile_c file;
    std::string narrowpath = w32::text::fromWide(w32::text::view(path));
    // Read-only: importing never changes the file.
    if (!file.open(narrowpath.c_str(), 0, 0)) return 0;
    ulvhlps::string_c raw;
    while (file.readline(raw) >= 0) {
        std::u16string line =
            w32::text::toWide(raw.getstring() ? std::string(raw.getstring(), static_cast<std::size_t>(raw.length())) : "");
        std::size_t b = line.find_first_not_of(u" \t\r\n\v\f");
        if (b == std::u16string::npos) continue;
        // The line holds at least one character that is not blank, so the last position exists and
        // line[0] below is valid.
        line = line.substr(b, line.find_last_not_of(u" \t\r\n\v\f") - b + 1);
        if (line[0] == u';') continue;
        auto fields = rulefields(line);
        if (fields.empty()) continue;
        std::u16string value = fields[0];
        // Keeps only characters that can be dialled: "+49 (30) 123-45" becomes "493012345". A
        // value with none, such as "none", ends up empty and its line is skipped.
        if (type == u"did") {
            std::u16string kept;
            for (char16_t c : value)
                if (std::u16string_view(u"0123456789*#ABCDabcd").find(c) != std::u16string_view::npos) kept += c;
            value = kept;
        }
        value = lowered(value.substr(0, w32::text::utf16CutLength(value, 31)));
        if (value.empty()) continue;
        std::shared_ptr<rule_i> rule;
        std::shared_ptr<ruleenum_i> found;
        // The filter is the type, the character U+0001, an equals sign and the value. The equals
        // sign also ends the hex escape, which would otherwise take in any hex digits after it.
        if ((*rules)->enumrules(u"", type + u"\x0001=" + value, found) < 0 || !found || found->reset() < 0) continue;
        HRESULT hr = found->next(rule);
        if (hr < 0) continue;
        if (hr != S_OK_ || !rule) {
            rule.reset();
            if ((*rules)->createrule(type, rule) < 0 || !rule) continue;
            if (rule->putproperty(u"ObjectValue", value) < 0 || rule->putproperty(u"ObjectDisplay", value) < 0)
                continue;
        }
        for (std::size_t k = 1; k < fields.size(); ++k) {
            const std::u16string& f = fields[k];
            // The prefix is 10 characters long and matches in any case, while the printer name
            // after it keeps its case: "AutoPrint_Office" assigns "Office". A bare prefix is
            // ignored.
            if (f.size() >= 10 && lowered(f.substr(0, 10)) == u"autoprint_") {
                if (f.size() == 10) continue;
                variant flags;
                if (rule->getproperty(u"ObjectFlags", flags) < 0) return 0;
                // The other flags are kept: 0x3 becomes 0x103.
                if (rule->putproperty(u"ObjectFlags", variantint(flags) | kAutoPrint) < 0) return 0;
                if (rule->putproperty(u"AP_Assign", f.substr(10)) < 0) return 0;
                continue;
            }
            std::u16string id;
            if (!db.resolvetouserid(f, id)) continue;
            bool add;
            // The utility can only confirm a user, by returning 0. Any other answer, or no
            // utility, leaves the decision to the lookup in the database.
            if (users.check && users.check(id.c_str(), *rules, *directory, usermode, u"faxusers") == 0)
                add = true;
            else
                add = db.isidindb(id, u"faxusers") != 0;
            if (add && rule->addmember(id) < 0) return 0;
        }
        if ((*rules)->saverule(*rule, 0) < 0) return 0;
    }
    file.close();
    return 1;
}

int bxsetuphlp_exportrules_a(ruledb_i** rules, dirsearch_i** directory, int usermode, const char* ruletype,
                             const char* path) {
    // Null is refused here because the conversion runs before the wide version can check its
    // arguments. The converted strings live until that call returns.
    if (!ruletype || !path) return 0;
    std::u16string t = w32::text::toWide(ruletype), p = w32::text::toWide(path);
    return bxsetuphlp_exportrules_w(rules, directory, usermode, t.c_str(), p.c_str());
}

int bxsetuphlp_importrules_a(ruledb_i** rules, dirsearch_i** directory, int usermode, const char* ruletype,
                             const char* path) {
    if (!ruletype || !path) return 0;
    std::u16string t = w32::text::toWide(ruletype), p = w32::text::toWide(path);
    return bxsetuphlp_importrules_w(rules, directory, usermode, t.c_str(), p.c_str());
}
