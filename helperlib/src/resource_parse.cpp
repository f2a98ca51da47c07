// Parser of resource-module text (grammar in ulvhlps/resource.h). Line by
// line: each line is cut into tokens, then the statement is checked against
// the section it stands in. The first error ends the parse with its line.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>

#include "ulvhlps/resource.h"
#include "w32/error.h"
#include "w32/text.h"

namespace ulvhlps::res {

std::string parseerror::describe(std::string_view name) const {
    std::string s(name);
    if (line) s += ":" + std::to_string(line);
    return s + ": " + message;
}

namespace {

// One lexical unit of a line. The type decides which of the other fields counts; the remaining
// ones keep their empty or zero value, and the punctuation kinds use none of them.
struct token {
    enum class kind { word, number, text, equals, lbracket, rbracket };
    kind type;
    std::string word;      // word (as written)
    long long number = 0;  // number
    std::u16string text;   // text
};

// Thrown by the tokenizer, the cursor and the section handlers alike. It carries no line number:
// parse() asks the parser for its current line when it catches one, so code that blames an earlier
// line must set line_ before throwing.
struct failure {
    std::string message;
};

// Compares plain ASCII ranges, so the result depends neither on the locale nor on whether char is
// signed. Bytes of multi-byte UTF-8 characters are not word characters.
bool iswordstart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isdig(char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters only. Bytes from 0x80 up pass through unchanged, so a UTF-8 string stays
// valid.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Cuts one line into tokens by looking at the first character of each. Blanks separate tokens but
// are not required, so 5="x" gives number, equals, text. An empty or comment line gives an empty
// vector. The caller has already checked that the line is valid UTF-8, which the text conversion
// below builds on.
std::vector<token> tokenize(std::string_view line) {
    std::vector<token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') { ++i; continue; }
        // A '#' inside quotes does not get here, because the text branch consumes the whole quoted
        // part itself.
        if (c == '#') break;
        if (c == '=') { out.push_back({token::kind::equals, {}, 0, {}}); ++i; continue; }
        if (c == '[') { out.push_back({token::kind::lbracket, {}, 0, {}}); ++i; continue; }
        if (c == ']') { out.push_back({token::kind::rbracket, {}, 0, {}}); ++i; continue; }
        if (c == '"') {
            std::string raw;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') { closed = true; break; }
                // The character after the backslash is consumed together with it, so an escaped
                // quote does not close the text.
                if (d == '\\') {
                    if (i >= line.size()) throw failure{"text ends in a lone '\\'"};
                    char e = line[i++];
                    switch (e) {
                    case 'n': raw += '\n'; break;
                    case 't': raw += '\t'; break;
                    case '\\': raw += '\\'; break;
                    case '"': raw += '"'; break;
                    default: throw failure{std::string("unknown escape '\\") + e + "' (use \\n \\t \\\\ \\\")"};
                    }
                    // Skips the control character check below: a newline may enter a text through
                    // its escape, though not as a raw byte.
                    continue;
                }
                // Without the unsigned cast, bytes of multi-byte characters would be negative
                // where char is signed and would be refused as control characters.
                if (static_cast<unsigned char>(d) < 0x20 && d != '\t') throw failure{"control character in text"};
                raw += d;
            }
            if (!closed) throw failure{"text is not closed on its line (missing '\"')"};
            // Conversion waits until the closing quote, since raw collects single bytes and a
            // multi-byte character is complete only after its last one.
            token t{token::kind::text, {}, 0, w32::text::utf8ToUtf16(raw)};
            out.push_back(std::move(t));
            continue;
        }
        // A minus counts as a sign only with a digit directly behind it; "- 5" ends in the
        // unexpected character error at the bottom of the loop.
        if (isdig(c) || (c == '-' && i + 1 < line.size() && isdig(line[i + 1]))) {
            bool negative = c == '-';
            if (negative) ++i;
            long long value = 0;
            std::size_t start = i;
            int base = 10;
            // At least one character must follow the prefix. A line that stops after "0x" is
            // therefore read as decimal 0 followed by a stray 'x' and refused below, while "0x g"
            // comes in here and fails for want of digits.
            if (line.size() - i > 2 && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
                base = 16;
                i += 2;
                start = i;
            }
            while (i < line.size()) {
                char d = line[i];
                int v;
                if (isdig(d)) v = d - '0';
                else if (base == 16 && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                else if (base == 16 && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                else break;
                value = value * base + v;
                // Checked after each digit, so value is at most 0xFFFFFFFF before the next
                // multiplication and the long long cannot overflow. The limit applies to the
                // magnitude, before the sign is put on.
                if (value > 0xFFFFFFFFll) throw failure{"number too large"};
                ++i;
            }
            // Only the hexadecimal case can get here with nothing consumed, as a decimal number
            // was entered on a digit.
            if (i == start) throw failure{"hexadecimal number without digits"};
            // Stops "12ab" from being split silently into the number 12 and the word ab.
            if (i < line.size() && (iswordstart(line[i]) || isdig(line[i])))
                throw failure{"unexpected character after a number"};
            out.push_back({token::kind::number, {}, negative ? -value : value, {}});
            continue;
        }
        if (iswordstart(c)) {
            std::size_t start = i;
            while (i < line.size() && (iswordstart(line[i]) || isdig(line[i]))) ++i;
            // The spelling is kept as written. Callers that ignore case fold it themselves, while
            // the header and the version field names use it unchanged.
            out.push_back({token::kind::word, std::string(line.substr(start, i - start)), 0, {}});
            continue;
        }
        throw failure{"unexpected character '" + std::string(1, c) + "'"};
    }
    return out;
}

// Reads the tokens of one statement in order, with messages that name what
// was expected.
class cursor {
public:
    // Holds a reference to the vector and not a copy, so the tokens must outlive the cursor.
    explicit cursor(const std::vector<token>& t) : t_(t) {}
    bool done() const { return i_ >= t_.size(); }
    // Returns false at the end of the statement too, so the readers below report a missing token
    // and a wrong one with the same message and do not index past the end.
    bool at(token::kind k) const { return !done() && t_[i_].type == k; }
    // Both bounds are inclusive. Callers pass the range of the type they store into, which makes
    // their narrowing casts lossless.
    long long number(const char* what, long long lo, long long hi) {
        if (!at(token::kind::number)) throw failure{std::string("expected ") + what};
        long long v = t_[i_++].number;
        if (v < lo || v > hi)
            throw failure{std::string(what) + " " + std::to_string(v) + " is out of range " + std::to_string(lo) +
                          ".." + std::to_string(hi)};
        return v;
    }
    std::u16string text(const char* what) {
        if (!at(token::kind::text)) throw failure{std::string("expected ") + what + " in double quotes"};
        return t_[i_++].text;
    }
    std::string word(const char* what) {
        if (!at(token::kind::word)) throw failure{std::string("expected ") + what};
        return t_[i_++].word;
    }
    void equals() {
        if (!at(token::kind::equals)) throw failure{"expected '='"};
        ++i_;
    }
    // Each statement handler must either call this or read on until done(); otherwise trailing
    // tokens would be dropped without an error.
    void end() {
        if (!done()) throw failure{"unexpected text at the end of the statement"};
    }

private:
    const std::vector<token>& t_;
    std::size_t i_ = 0;
};

// Ors together the flag words up to the end of the statement, so a caller needs no end()
// afterwards and flags have to come last. No words gives 0, and a repeated flag changes nothing.
// Names are folded before the lookup, so the keys of the tables must be in lower case.
template <class T>
T flagsfrom(cursor& c, const std::map<std::string, T>& table, const char* what) {
    T flags = 0;
    while (!c.done()) {
        std::string name = lower(c.word(what));
        auto it = table.find(name);
        if (it == table.end()) throw failure{std::string("unknown ") + what + " '" + name + "'"};
        flags |= it->second;
    }
    return flags;
}

const std::map<std::string, std::uint32_t> menuflags = {
    {"grayed", menu_grayed},       {"disabled", menu_disabled},         {"checked", menu_checked},
    {"menubreak", menu_menubreak}, {"menubarbreak", menu_menubarbreak}, {"help", menu_help},
};

const std::map<std::string, std::uint32_t> dialogflags = {
    {"popup", dlg_popup},         {"child", dlg_child},         {"caption", dlg_caption},
    {"sysmenu", dlg_sysmenu},     {"modalframe", dlg_modalframe}, {"resizable", dlg_resizable},
    {"minimizebox", dlg_minimizebox}, {"maximizebox", dlg_maximizebox}, {"visible", dlg_visible},
    {"center", dlg_center},       {"controlparent", dlg_controlparent},
};

const std::map<std::string, std::uint32_t> controlflags = {
    {"disabled", ctl_disabled},     {"hidden", ctl_hidden},         {"tabstop", ctl_tabstop},
    {"notabstop", ctl_notabstop},   {"group", ctl_group},           {"border", ctl_border},
    {"multiline", ctl_multiline},   {"readonly", ctl_readonly},     {"password", ctl_password},
    {"number", ctl_number},         {"autohscroll", ctl_autohscroll}, {"autovscroll", ctl_autovscroll},
    {"vscroll", ctl_vscroll},       {"hscroll", ctl_hscroll},       {"wantreturn", ctl_wantreturn},
    {"sort", ctl_sort},             {"dropdown", ctl_dropdown},     {"dropdownlist", ctl_dropdownlist},
    {"multiselect", ctl_multiselect}, {"singlesel", ctl_singlesel}, {"noheader", ctl_noheader},
    {"report", ctl_report},         {"smallicon", ctl_smallicon},   {"list", ctl_list},
    {"center", ctl_center},         {"right", ctl_right},           {"ownerdraw", ctl_ownerdraw},
    {"sunken", ctl_sunken},
};

// Looked up with a folded word as well, so new keys must be in lower case.
const std::map<std::string, controlkind> controlkinds = {
    {"label", controlkind::label},       {"button", controlkind::button},
    {"defbutton", controlkind::defbutton}, {"checkbox", controlkind::checkbox},
    {"radiobutton", controlkind::radiobutton}, {"groupbox", controlkind::groupbox},
    {"edit", controlkind::edit},         {"combobox", controlkind::combobox},
    {"listbox", controlkind::listbox},   {"listview", controlkind::listview},
    {"treeview", controlkind::treeview}, {"tabs", controlkind::tabs},
    {"progress", controlkind::progress}, {"icon", controlkind::icon},
    {"image", controlkind::image},
};

// The values are Windows virtual-key codes. Letters, digits and F1 to F24 are worked out in
// parsekey and need no entry here.
const std::map<std::string, std::uint16_t> namedkeys = {
    {"backspace", 0x08}, {"tab", 0x09},   {"enter", 0x0D},  {"escape", 0x1B}, {"space", 0x20},
    {"pageup", 0x21},    {"pagedown", 0x22}, {"end", 0x23}, {"home", 0x24},   {"left", 0x25},
    {"up", 0x26},        {"right", 0x27}, {"down", 0x28},   {"insert", 0x2D}, {"delete", 0x2E},
};

// Splits the text at '+': each part followed by a '+' must be a modifier, and the last part is the
// key. "Ctrl+Shift+F5" sets accel_control and accel_shift, then gives key 0x70 + 5 - 1 = 0x74.
// Blanks are not trimmed, so "Ctrl + S" is refused. An empty part, as in "Ctrl+", matches nothing
// and fails too.
accelerator parsekey(const std::u16string& keytext16, std::uint16_t command) {
    std::string keytext = lower(w32::text::utf16ToUtf8(keytext16));
    accelerator a;
    a.command = command;
    std::size_t start = 0;
    for (;;) {
        std::size_t plus = keytext.find('+', start);
        std::string part = keytext.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) {
            // The virtual-key code of a letter or digit equals its upper-case ASCII code, so 's'
            // becomes 0x53 and '7' becomes 0x37. Digits sort below 'a', which is how the
            // conditional tells the two apart.
            if (part.size() == 1 && ((part[0] >= 'a' && part[0] <= 'z') || isdig(part[0]))) {
                a.key = static_cast<std::uint16_t>(part[0] >= 'a' ? part[0] - 'a' + 'A' : part[0]);
            } else if (part.size() >= 2 && part[0] == 'f' && part.find_first_not_of("0123456789", 1) == std::string::npos &&
                       part.size() <= 3 && std::stoi(part.substr(1)) >= 1 && std::stoi(part.substr(1)) <= 24) {
                // The conditions above run in an order that matters: the digit and length tests
                // come first, so std::stoi sees one or two digits and cannot throw. "f25" fails
                // the range, is looked up as a named key and ends as unknown.
                a.key = static_cast<std::uint16_t>(0x70 + std::stoi(part.substr(1)) - 1);
            } else if (auto it = namedkeys.find(part); it != namedkeys.end()) {
                a.key = it->second;
            } else {
                throw failure{"unknown key '" + part + "' in accelerator"};
            }
            return a;
        }
        std::uint8_t bit;
        if (part == "ctrl") bit = accel_control;
        else if (part == "shift") bit = accel_shift;
        else if (part == "alt") bit = accel_alt;
        else throw failure{"unknown modifier '" + part + "' in accelerator (Ctrl, Shift, Alt)"};
        // Modifiers may come in any order, since each just sets its bit; accelline relies on this
        // when it compares flags to find duplicates.
        if (a.flags & bit) throw failure{"modifier '" + part + "' given twice"};
        a.flags |= bit;
        start = plus + 1;
    }
}

// Accepts a relative path with '/' between its components and returns it as UTF-8. The test is on
// the text alone and does not touch the disk. "icons/app.ico" passes; "a//b", "icons/" and
// "a/../b" each contain a refused component.
std::string checkfile(const std::u16string& text) {
    std::string f = w32::text::utf16ToUtf8(text);
    if (f.empty()) throw failure{"empty file name"};
    if (f.find('\\') != std::string::npos) throw failure{"file names use '/', not '\\'"};
    if (f[0] == '/') throw failure{"file name must be relative to the module"};
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = f.find('/', start);
        std::string part = f.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            throw failure{"file name with an empty, '.' or '..' component"};
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return f;
}

// Tests for one to four numbers joined by dots. "1.2.3" is accepted; "1..2" has an empty part,
// "1.70000" exceeds 65535 and "1.2.3.4.5" has five parts.
bool isversionnumber(const std::u16string& v) {
    std::string s = w32::text::utf16ToUtf8(v);
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = s.find('.', start);
        std::string part = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The length and digit tests must stay in front of std::stoul, which throws on text
        // without digits or on a value too large for its type.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(part) > 65535)
            return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts <= 4;
}

// The value none holds before the first section header and again after closesection; a statement
// met in that state is an error.
enum class section { none, strings, menu, accelerators, dialog, icon, bitmap, toolbar, version, data };

// State machine behind parse(): line() is called once per line in order, then finish() once. Each
// handler writes its result straight into the module, so after a failure the module holds whatever
// was read up to that point. The folder view and the module are borrowed and must outlive the
// parser.
class parser {
public:
    parser(std::string_view folder, resourcemodule& out) : folder_(folder), out_(out) {}

    void line(unsigned number, std::string_view text) {
        // Set before any check, so that a failure in this line is reported with this number.
        line_ = number;
        if (text.size() > max_line_bytes) throw failure{"line longer than " + std::to_string(max_line_bytes) + " bytes"};
        if (!w32::text::isValidUtf8(text)) throw failure{"line is not valid UTF-8"};
        std::vector<token> tokens = tokenize(text);
        // Blank and comment lines are skipped before the header test, so they may stand above the
        // header.
        if (tokens.empty()) return;
        cursor c(tokens);
        if (!header_) {
            // The at() test comes first so that a line starting with something other than a word
            // gets the message below instead of word()'s own. The header word is compared with its
            // case.
            if (!c.at(token::kind::word) || c.word("header") != "ulvres" || c.number("format version", 0, 0xFFFF) != 1)
                throw failure{"the first statement must be 'ulvres 1'"};
            c.end();
            header_ = true;
            return;
        }
        // Passes the token vector and not the cursor, because a section header is matched by its
        // whole shape.
        if (c.at(token::kind::lbracket)) return opensection(tokens);
        switch (section_) {
        case section::none: throw failure{"statement outside a section"};
        case section::strings: return stringline(c);
        case section::menu: return menuline(c);
        case section::accelerators: return accelline(c);
        case section::dialog: return dialogline(c);
        case section::icon:
        case section::bitmap: return fileline(c);
        case section::toolbar: return toolbarline(c);
        case section::version: return versionline(c);
        case section::data: return dataline(c);
        }
    }

    // Does the checks that need the whole module. It must be called after the last line, otherwise
    // an unclosed popup or a missing file in the final section would go unnoticed.
    void finish() {
        closesection();
        if (!header_) {
            line_ = 0;
            throw failure{"empty module: no 'ulvres 1' header"};
        }
        // References are checked here and not in the dialog, so a control may name an icon or
        // bitmap that is defined further down. line_ is set back to the control's line for the
        // message.
        for (const auto& [ln, kind, ref] : imagerefs_) {
            const auto& table = kind == controlkind::icon ? out_.icons : out_.bitmaps;
            if (!table.count(ref)) {
                line_ = ln;
                throw failure{std::string("control refers to ") + (kind == controlkind::icon ? "icon " : "bitmap ") +
                              std::to_string(ref) + ", which the module does not have"};
            }
        }
        // A toolbar takes its images from the bitmap with its own id: toolbar 7 needs bitmap 7,
        // which may also come later in the text.
        for (const auto& [id, ln] : toolbarlines_) {
            if (!out_.bitmaps.count(id)) {
                line_ = ln;
                throw failure{"toolbar " + std::to_string(id) + " needs bitmap " + std::to_string(id) +
                              " for its images"};
            }
        }
    }

    // After a failure this is the line to blame, which can be earlier than the last line read.
    unsigned currentline() const { return line_; }

private:
    // Closes the section before, checks the header and prepares the state the handlers of the new
    // section expect. "[strings]" is three tokens and "[menu 5]" is four.
    void opensection(const std::vector<token>& t) {
        // Comes first so that a fault in the previous section is reported ahead of one in this
        // header.
        closesection();
        if (t.size() < 3 || t[1].type != token::kind::word) throw failure{"expected '[kind]' or '[kind id]'"};
        std::string kind = lower(t[1].word);
        bool hasid = t.size() == 4 && t[2].type == token::kind::number && t[3].type == token::kind::rbracket;
        bool noid = t.size() == 3 && t[2].type == token::kind::rbracket;
        if (!hasid && !noid) throw failure{"expected '[kind]' or '[kind id]'"};
        static const std::map<std::string, section> kinds = {
            {"strings", section::strings}, {"menu", section::menu},   {"accelerators", section::accelerators},
            {"dialog", section::dialog},   {"icon", section::icon},   {"bitmap", section::bitmap},
            {"toolbar", section::toolbar}, {"version", section::version}, {"data", section::data},
        };
        auto it = kinds.find(kind);
        if (it == kinds.end()) throw failure{"unknown section '" + kind + "'"};
        section s = it->second;
        bool wantsid = s != section::strings && s != section::version;
        if (wantsid != hasid)
            throw failure{wantsid ? "section '" + kind + "' needs an id" : "section '" + kind + "' takes no id"};
        if (hasid) {
            if (t[2].number < 1 || t[2].number > 0xFFFF) throw failure{"resource id must be 1..65535"};
            id_ = static_cast<std::uint16_t>(t[2].number);
            // The kind is part of the key, so menu 5 and dialog 5 can both exist while a second
            // "menu 5" is refused. emplace leaves an existing entry alone, so the message finds
            // the line of the first definition there.
            std::string key = kind + " " + std::to_string(id_);
            if (!seen_.emplace(key, line_).second)
                throw failure{key + " is defined twice (first on line " + std::to_string(seen_[key]) + ")"};
        }
        // There is no such test for strings: that section may be opened repeatedly, and stringline
        // keeps the ids unique across all of them.
        if (s == section::version) {
            if (!seen_.emplace("version", line_).second) throw failure{"second [version] section"};
        }
        section_ = s;
        sectionline_ = line_;
        if (s == section::menu) {
            menu_ = &out_.menus[id_];
            // The bottom entry is the menu itself, so a stack of size 1 means that no popup is
            // open.
            stack_.assign(1, {&menu_->items, line_});
        } else if (s == section::accelerators) {
            // Indexing creates the entry, so a section without statements still leaves an empty
            // table in the module.
            out_.accelerators[id_];
        } else if (s == section::dialog) {
            dialog_ = &out_.dialogs[id_];
            dialogseen_.clear();
        } else if (s == section::icon || s == section::bitmap) {
            filegiven_ = false;
        } else if (s == section::data) {
            out_.data[id_];
        } else if (s == section::toolbar) {
            out_.toolbars[id_];
            toolbarlines_.emplace_back(id_, line_);
            // The set is shared with dialogs; without clearing it, a "size" in an earlier dialog
            // would count as given for this toolbar.
            dialogseen_.clear();
        }
    }

    // Checks that the current section is complete, then leaves it. Both errors set line_ back to
    // where the open construct began, since the line just read is not the one at fault.
    void closesection() {
        if (section_ == section::menu && stack_.size() > 1) {
            line_ = stack_.back().second;
            throw failure{"popup opened on line " + std::to_string(stack_.back().second) + " has no 'end'"};
        }
        if ((section_ == section::icon || section_ == section::bitmap) && !filegiven_) {
            line_ = sectionline_;
            throw failure{std::string(section_ == section::icon ? "icon " : "bitmap ") + std::to_string(id_) +
                          " has no 'file'"};
        }
        section_ = section::none;
    }

    void stringline(cursor& c) {
        auto id = static_cast<std::uint16_t>(c.number("string id", 0, 0xFFFF));
        c.equals();
        std::u16string text = c.text("text");
        c.end();
        // emplace keeps the line of the first definition, which the message quotes. The test comes
        // before the text is stored, so a duplicate does not overwrite the first string.
        auto [it, fresh] = stringlines_.emplace(id, line_);
        if (!fresh) throw failure{"string " + std::to_string(id) + " is defined twice (first on line " +
                                  std::to_string(it->second) + ")"};
        out_.strings[id] = std::move(text);
    }

    // Works on the innermost open level, the top of stack_. "popup" pushes a level and "end" pops
    // one.
    void menuline(cursor& c) {
        std::string word = lower(c.word("'popup', 'item', 'separator' or 'end'"));
        auto& items = *stack_.back().first;
        if (word == "end") {
            c.end();
            // The last entry stays on the stack, because the lines that follow still need the
            // menu's own item list.
            if (stack_.size() == 1) throw failure{"'end' without a popup"};
            stack_.pop_back();
            return;
        }
        // The limit is per level and not for the whole menu. "end" was handled above, so a full
        // level can still be closed.
        if (items.size() >= max_entries) throw failure{"more than " + std::to_string(max_entries) + " entries in a menu"};
        menuitem item;
        if (word == "separator") {
            item.type = menuitem::kind::separator;
            c.end();
        } else if (word == "item") {
            item.id = static_cast<std::uint16_t>(c.number("command id", 0, 0xFFFF));
            item.text = c.text("item text");
            item.flags = flagsfrom(c, menuflags, "menu flag");
        } else if (word == "popup") {
            // The stack size is 1 with no popup open and grows by one for each. With a limit of 3,
            // the third nested popup opens at size 3 and is allowed; a fourth would open at size 4
            // and is refused.
            if (static_cast<int>(stack_.size()) > max_menu_depth)
                throw failure{"menus nest deeper than " + std::to_string(max_menu_depth)};
            item.type = menuitem::kind::popup;
            item.text = c.text("popup text");
            item.flags = flagsfrom(c, menuflags, "menu flag");
        } else {
            throw failure{"unknown menu statement '" + word + "'"};
        }
        items.push_back(std::move(item));
        // Points into the element just stored, not into the local item that was moved from. The
        // pointer stays valid while the popup is open, because new entries go to the innermost
        // level and the vector that holds this popup does not grow until its "end".
        if (word == "popup") stack_.push_back({&items.back().children, line_});
    }

    // Two different keys may trigger the same command, but one combination of key and modifiers
    // may appear once per table.
    void accelline(cursor& c) {
        auto command = static_cast<std::uint16_t>(c.number("command id", 0, 0xFFFF));
        c.equals();
        accelerator a = parsekey(c.text("key"), command);
        c.end();
        auto& table = out_.accelerators[id_];
        if (table.size() >= max_entries) throw failure{"more than " + std::to_string(max_entries) + " accelerators"};
        for (const auto& other : table)
            if (other.key == a.key && other.flags == a.flags) throw failure{"key given twice in this table"};
        table.push_back(a);
    }

    // Expects the folded statement word, so "Size" and "size" count as the same one.
    void once(const std::string& what) {
        if (!dialogseen_.insert(what).second) throw failure{"'" + what + "' given twice in this dialog"};
    }

    // Statements may come in any order, and controls keep the order in which they were written.
    // All but "control" may be given once per dialog.
    void dialogline(cursor& c) {
        std::string word = lower(c.word("dialog statement"));
        dialog& d = *dialog_;
        if (word == "caption") {
            once(word);
            d.caption = c.text("caption");
            c.end();
        } else if (word == "size") {
            once(word);
            d.cx = static_cast<std::int16_t>(c.number("width", 0, 32767));
            d.cy = static_cast<std::int16_t>(c.number("height", 0, 32767));
            c.end();
        } else if (word == "font") {
            once(word);
            d.fontpoints = static_cast<std::uint16_t>(c.number("point size", 1, 144));
            d.fontface = c.text("font name");
            c.end();
        } else if (word == "style") {
            once(word);
            d.flags = flagsfrom(c, dialogflags, "dialog style");
        } else if (word == "control") {
            if (d.controls.size() >= max_entries)
                throw failure{"more than " + std::to_string(max_entries) + " controls in a dialog"};
            control ctl;
            // An id of -1 may be shared by several controls; ids from 0 up must be unique within
            // the dialog, as tested below.
            ctl.id = static_cast<std::int32_t>(c.number("control id", -1, 0xFFFF));
            std::string kind = lower(c.word("control kind"));
            auto it = controlkinds.find(kind);
            if (it == controlkinds.end()) throw failure{"unknown control kind '" + kind + "'"};
            ctl.kind = it->second;
            ctl.x = static_cast<std::int16_t>(c.number("x", -32768, 32767));
            ctl.y = static_cast<std::int16_t>(c.number("y", -32768, 32767));
            ctl.cx = static_cast<std::int16_t>(c.number("width", 0, 32767));
            ctl.cy = static_cast<std::int16_t>(c.number("height", 0, 32767));
            // The text is optional and recognised by its token kind, so flags can follow the
            // height directly.
            if (c.at(token::kind::text)) ctl.text = c.text("text");
            ctl.flags = flagsfrom(c, controlflags, "control flag");
            if (ctl.id >= 0) {
                for (const auto& other : d.controls)
                    if (other.id == ctl.id) throw failure{"control id " + std::to_string(ctl.id) + " used twice"};
            }
            // For these two kinds the text is a resource number: "12" refers to icon or bitmap 12.
            // Digits and length are tested before std::stoul so that it cannot throw.
            if (ctl.kind == controlkind::icon || ctl.kind == controlkind::image) {
                std::string ref = w32::text::utf16ToUtf8(ctl.text);
                if (ref.empty() || ref.size() > 5 || ref.find_first_not_of("0123456789") != std::string::npos ||
                    std::stoul(ref) < 1 || std::stoul(ref) > 65535)
                    throw failure{"the text of an icon or image control is the number of its icon or bitmap"};
                // Only remembered here, with its line; finish() looks the number up. This must
                // stay ahead of the push_back below, which moves ctl away.
                imagerefs_.push_back({line_, ctl.kind, static_cast<std::uint16_t>(std::stoul(ref))});
            }
            d.controls.push_back(std::move(ctl));
        } else {
            throw failure{"unknown dialog statement '" + word + "'"};
        }
    }

    void fileline(cursor& c) {
        if (lower(c.word("'file'")) != "file") throw failure{"expected 'file'"};
        c.equals();
        std::string f = checkfile(c.text("file name"));
        c.end();
        if (filegiven_) throw failure{"'file' given twice"};
        filegiven_ = true;
        // Keeps the name as written beside the path to open: "a.ico" in folder "res" gives the
        // path "res/a.ico". An empty folder leaves the name unchanged.
        fileref ref{f, folder_.empty() ? f : std::string(folder_) + "/" + f};
        (section_ == section::icon ? out_.icons : out_.bitmaps)[id_] = std::move(ref);
    }

    void toolbarline(cursor& c) {
        std::string word = lower(c.word("'size', 'button' or 'separator'"));
        toolbar& t = out_.toolbars[id_];
        if (word == "size") {
            if (!dialogseen_.insert(word).second) throw failure{"'size' given twice in this toolbar"};
            t.cx = static_cast<std::uint16_t>(c.number("image width", 1, 256));
            t.cy = static_cast<std::uint16_t>(c.number("image height", 1, 256));
        } else if (word == "button" || word == "separator") {
            if (t.buttons.size() >= max_entries)
                throw failure{"more than " + std::to_string(max_entries) + " buttons in a toolbar"};
            // A separator is stored as command 0, which is why a button's id has to start at 1.
            t.buttons.push_back(word == "separator" ? 0 : static_cast<std::uint16_t>(c.number("command id", 1, 0xFFFF)));
        } else {
            throw failure{"unknown toolbar statement '" + word + "'"};
        }
        c.end();
    }

    // Appends to the section's bytes, so several statements run on from one another. Nothing is
    // padded: a word after a single byte starts at an odd offset.
    void dataline(cursor& c) {
        std::string word = lower(c.word("'word' or 'byte'"));
        if (word != "word" && word != "byte") throw failure{"unknown data statement '" + word + "'"};
        const bool words = word == "word";
        std::vector<std::uint8_t>& d = out_.data[id_];
        if (c.done()) throw failure{"'" + word + "' needs at least one number"};
        while (!c.done()) {
            long long v = c.number(words ? "word" : "byte", 0, words ? 0xFFFF : 0xFF);
            // Tested before either byte is added, so the section does not exceed the limit even by
            // half a word.
            if (d.size() + (words ? 2 : 1) > max_data_bytes)
                throw failure{"data section larger than " + std::to_string(max_data_bytes) + " bytes"};
            // Words are stored low byte first: 0x1234 becomes 0x34, 0x12.
            d.push_back(static_cast<std::uint8_t>(v));
            if (words) d.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }

    // Field names are stored as written but compared without case, so "FileVersion" and
    // "fileversion" are duplicates. Only the two version numbers have a prescribed format; other
    // fields take any text.
    void versionline(cursor& c) {
        std::string key = c.word("field name");
        c.equals();
        std::u16string value = c.text("value");
        c.end();
        for (const auto& [k, v] : out_.version)
            if (lower(k) == lower(key)) throw failure{"version field '" + key + "' given twice"};
        if (out_.version.size() >= max_version_fields) throw failure{"too many version fields"};
        if ((lower(key) == "fileversion" || lower(key) == "productversion") && !isversionnumber(value))
            throw failure{key + " must be 1 to 4 dotted numbers of 0..65535"};
        out_.version.emplace_back(key, std::move(value));
    }

    std::string_view folder_;
    resourcemodule& out_;
    unsigned line_ = 0;
    bool header_ = false;
    section section_ = section::none;
    unsigned sectionline_ = 0;
    // Set only by sections that have an id; in a strings or version section it still holds the
    // earlier value and must not be used.
    std::uint16_t id_ = 0;
    std::map<std::string, unsigned> seen_;
    std::map<std::uint16_t, unsigned> stringlines_;
    // Id and line of each toolbar, kept until finish() can look for the bitmaps.
    std::vector<std::pair<std::uint16_t, unsigned>> toolbarlines_;
    menu* menu_ = nullptr;
    // The open menu levels: where new entries go, and the line that opened the level. The pointers
    // lead into the module being filled.
    std::vector<std::pair<std::vector<menuitem>*, unsigned>> stack_;
    dialog* dialog_ = nullptr;
    // Statement words already used in the current dialog or toolbar.
    std::set<std::string> dialogseen_;
    bool filegiven_ = false;
    struct imageref {
        unsigned line;
        controlkind kind;
        std::uint16_t id;
    };
    std::vector<imageref> imagerefs_;
};

}  // namespace

// Parses text already in memory. On false, err holds the message and line, and out may be partly
// filled, so its contents should be used only after true. The last-error value is not set here;
// parsefile does that.
bool parse(std::string_view text, std::string_view folder, resourcemodule& out, parseerror& err) {
    out = resourcemodule{};
    err = parseerror{};
    if (text.size() > max_file_bytes) {
        err.message = "module larger than " + std::to_string(max_file_bytes) + " bytes";
        return false;
    }
    // Drops a UTF-8 byte order mark, which the tokenizer would otherwise refuse as an unexpected
    // character.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Declared outside the try block so that the handlers can still ask it for the line.
    parser p(folder, out);
    try {
        unsigned number = 0;
        std::size_t start = 0;
        // A newline at the very end does not produce another empty line, as start has then reached
        // the size of the text.
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            // Accepts CRLF line ends. Only one '\r' is removed; any other reaches the tokenizer
            // and is an error unless it stands in a comment.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            p.line(++number, line);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        p.finish();
        return true;
    } catch (const failure& f) {
        err.line = p.currentline();
        err.message = f.message;
    } catch (const std::exception& e) {  // allocation failure on a hostile file
        err.line = p.currentline();
        err.message = std::string("cannot parse: ") + e.what();
    }
    return false;
}

// Reads the file, parses it and, if checkfiles is set, tests that the icon and bitmap files it
// names exist. Each failure leaves a message in err and also sets the last-error value.
bool parsefile(const std::string& path, bool checkfiles, resourcemodule& out, parseerror& err) {
    out = resourcemodule{};
    err = parseerror{};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // Must come before ErrorText, which is given the value stored here.
        w32::SetLastErrorFromErrno();
        err.message = std::string("cannot open: ") + w32::ErrorText(w32::GetLastError());
        return false;
    }
    std::string text;
    char buffer[65536];
    std::size_t n;
    bool toolarge = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Tested before appending, so an oversized file is given up at the limit instead of being
        // read into memory whole.
        if (text.size() + n > max_file_bytes) {
            toolarge = true;
            break;
        }
        text.append(buffer, n);
    }
    // Has to be read before fclose, after which the stream may no longer be used.
    bool readerror = std::ferror(f);
    std::fclose(f);
    if (toolarge || readerror) {
        w32::SetLastError(toolarge ? w32::ERROR_BAD_EXE_FORMAT : w32::ERROR_READ_FAULT);
        err.message = toolarge ? "module larger than " + std::to_string(max_file_bytes) + " bytes" : "read error";
        return false;
    }
    std::size_t slash = path.rfind('/');
    // Resource files are looked up beside the module: "x/y/a.res" gives "x/y", "a.res" gives "."
    // and "/a.res" gives "/", where cutting at the slash would leave an empty folder.
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    if (!parse(text, folder, out, err)) {
        w32::SetLastError(w32::ERROR_BAD_EXE_FORMAT);
        return false;
    }
    // Set after parse(), which resets the whole module at its start.
    out.path = path;
    if (checkfiles) {
        for (const auto* table : {&out.icons, &out.bitmaps}) {
            for (const auto& [id, ref] : *table) {
                struct stat st {};
                // stat follows symbolic links, so a link to a regular file passes while a
                // directory does not. The module stays filled when a file is missing, but the call
                // still returns false.
                if (::stat(ref.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                    err.message = (table == &out.icons ? "icon " : "bitmap ") + std::to_string(id) + ": file '" +
                                  ref.file + "' not found beside the module";
                    w32::SetLastError(w32::ERROR_FILE_NOT_FOUND);
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace ulvhlps::res
