/*
 * Carries out the registry commands: query, add, remove, export and import. Each command opens or
 * creates what it needs, asks through confirm before a destructive step unless forced, and returns
 * an exit code that fail, canceled, changed or done has usually chosen. Values travel as raw
 * bytes: encode turns command-line text into them, and shown turns them back into text for
 * printing. Commands that change the registry end in changed, which also flushes the machine hive,
 * so success is not reported for it before that flush.
 */
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <strings.h>
#include <vector>

#include "w32/error.h"
#include "w32/stdstreams.h"
#include "w32/text.h"
#include "w32/userfile.h"

namespace ulvreg {

using namespace w32;

namespace {

// The data stays in its stored form, UTF-16 or integers with the low byte first, and is decoded
// when shown prints it.
struct Value {
    std::u16string name;
    DWORD type = 0;
    std::string data;
};

std::string utf8(std::u16string_view s) { return text::utf16ToUtf8(s); }

// The text of a registry error on a key under `root`.
std::string errorMessage(LONG r, HKEY root) {
    switch (static_cast<DWORD>(r)) {
        case ERROR_FILE_NOT_FOUND: return "The system was unable to find the specified registry key or value.";
        case ERROR_ACCESS_DENIED: return "Access is denied.";
        case ERROR_REGISTRY_CORRUPT: {
            // Without a root, or when hiveFile gives an empty name, the message ends after its
            // first sentence.
            std::string file = root ? registry::hiveFile(root) : std::string();
            return "The registry is corrupted." +
                   (file.empty() ? std::string() : " The hive file " + file + " is damaged: restore it or remove it.");
        }
        case ERROR_BUSY: {
            // Only the hive's own user can hold its locks: another program
            // of that user kept it for the whole wait.
            std::string file = root ? registry::hiveFile(root) : std::string();
            return "The requested resource is in use." +
                   (file.empty() ? std::string()
                                 : " The hive file " + file +
                                       " stayed locked by another program for the whole wait (30 s); nothing was "
                                       "changed.");
        }
        default: return ErrorText(static_cast<DWORD>(r));
    }
}

int failCode(LONG r, HKEY root) { return fail(errorMessage(r, root)); }

// `to`: stderr when the file written is standard output, which holds only
// what was written to it.
int done(std::FILE* to = stdout) {
    std::fputs("The operation completed successfully.\n", to);
    return 0;
}

// After a change: one of the machine hive is done for other users only once
// the copy they read holds it, which RegFlushKey tells.
int changed(HKEY root) {
    // Classes root counts as machine data here and takes the same flush. Other roots are reported
    // as done at once.
    if (root != HKEY_LOCAL_MACHINE && root != HKEY_CLASSES_ROOT) return done();
    const LONG r = RegFlushKey(HKEY_LOCAL_MACHINE);
    if (r == 0) return done();
    // This one code means the change is stored but the readers' copy is not. Other flush errors
    // are reported as plain failures with exit code 1.
    if (r != static_cast<LONG>(ERROR_REGISTRY_IO_FAILED)) return failCode(r, root);
    std::fputs("ERROR: The machine setting was stored, but other users do not see it yet: the copy of the machine "
               "settings they read could not be written (is its disk full?). They see it once there is room and "
               "the registry is next used as its writer.\n",
               stderr);
    // Differs from the 1 of fail, so a script can tell a stored but not yet visible change from a
    // failed one.
    return 3;
}

// After a question answered No (exit 0), or not answered at all: with no
// one at the terminal nothing was decided, which a script must see (exit 1).
int canceled(Answer answer, std::FILE* to = stdout) {
    if (answer == Answer::none) return fail("No answer (end of input): the operation was canceled.");
    std::fputs("The operation was canceled by the user.\n", to);
    return 0;
}

// Knows more names than typeFromName accepts, so query can print a type such as REG_LINK that add
// refuses. Other numbers appear in hex: 100 gives REG_UNKNOWN(0x64).
std::string typeName(DWORD type) {
    switch (type) {
        case REG_NONE: return "REG_NONE";
        case REG_SZ: return "REG_SZ";
        case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
        case REG_BINARY: return "REG_BINARY";
        case REG_DWORD: return "REG_DWORD";
        case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
        case REG_LINK: return "REG_LINK";
        case REG_MULTI_SZ: return "REG_MULTI_SZ";
        case REG_RESOURCE_LIST: return "REG_RESOURCE_LIST";
        case REG_FULL_RESOURCE_DESCRIPTOR: return "REG_FULL_RESOURCE_DESCRIPTOR";
        case REG_RESOURCE_REQUIREMENTS_LIST: return "REG_RESOURCE_REQUIREMENTS_LIST";
        case REG_QWORD: return "REG_QWORD";
        default: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "REG_UNKNOWN(0x%x)", type);
            return buf;
        }
    }
}

// Joins byte pairs, low byte first: 41 00 becomes "A". An odd last byte is dropped. Going through
// unsigned char keeps a byte of 0x80 or more from being sign-extended over the high half.
std::u16string wideOf(const std::string& bytes) {
    std::u16string w;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        w.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return w;
}

// The reverse of wideOf: U+00C4 becomes C4 00. No terminator is added, so callers append theirs
// first.
std::string bytesOf(std::u16string_view w) {
    std::string out;
    for (char16_t c : w) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Starts at the last byte, the most significant: 2C 01 00 00 gives 0x12C, which is 300. The result
// holds 8 bytes, and shown passes 4 or 8. Testing before the decrement keeps the unsigned index
// from wrapping, also for empty data.
std::uint64_t littleEndian(const std::string& data) {
    std::uint64_t v = 0;
    for (size_t i = data.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

// The data as reg.exe shows it.
std::string shown(const Value& v) {
    char buf[32];
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        std::u16string w = wideOf(v.data);
        // Text ends at the first null. Without one, find returns npos and substr keeps the whole
        // string.
        return utf8(w.substr(0, w.find(u'\0')));
    }
    if (v.type == REG_MULTI_SZ) {
        // Trailing nulls, those of the last string and of the list, are stripped below, and the
        // inner ones are written as \0. The units a 0 b 0 0 print as a\0b, the form encode reads.
        std::u16string w = wideOf(v.data);
        while (!w.empty() && w.back() == 0) w.pop_back();
        std::string out;
        for (char16_t c : w) out += c == 0 ? std::string("\\0") : utf8(std::u16string(1, c));
        return out;
    }
    // The length is checked as well as the type: a REG_DWORD that is not 4 bytes long falls
    // through to the hex dump below.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        std::snprintf(buf, sizeof buf, "0x%" PRIx64, littleEndian(v.data));
        return buf;
    }
    if (v.type == REG_QWORD && v.data.size() == 8) {
        std::snprintf(buf, sizeof buf, "0x%" PRIx64, littleEndian(v.data));
        return buf;
    }
    std::string out;
    // The unsigned loop variable matters: a negative char would be promoted and printed as
    // FFFFFFxx instead of two digits.
    for (unsigned char c : v.data) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

std::string valueLabel(const std::u16string& name) { return name.empty() ? "(Default)" : utf8(name); }

void printValue(const Value& v) {
    std::printf("    %s    %s    %s\n", valueLabel(v.name).c_str(), typeName(v.type).c_str(), shown(v).c_str());
}

// Appends the values of the key to out in enumeration order. The sizes come from RegQueryInfoKeyW
// but are treated as a first guess, because the key can change during the loop. On an error, out
// keeps what was read before it.
LONG readValues(HKEY h, std::vector<Value>* out) {
    DWORD count = 0, maxName = 0, maxData = 0;
    LONG r = RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                              nullptr, nullptr);
    if (r != 0) return r;
    // One buffer of each for the whole listing: the largest value's size is
    // not paid again for every other value.
    std::u16string name;
    std::string data;
    for (DWORD i = 0;; ++i) {
        // The reported maximum leaves out the terminator, hence the extra unit. Resizing inside
        // the loop lets a retry use the larger sizes.
        name.resize(maxName + 1);
        data.resize(maxData);
        // Both sizes go in as capacity and come back as actual length, so they are set again for
        // every call.
        DWORD cch = maxName + 1, cb = maxData, type = 0;
        r = RegEnumValueW(h, i, name.data(), &cch, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &cb);
        if (r == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) return 0;
        if (r == static_cast<LONG>(ERROR_MORE_DATA)) {  // changed meanwhile: ask again with room
            // Both sizes grow, since the error does not say which buffer was short. A name limit
            // of 10 becomes 256, and one of 300 becomes 600.
            maxName = std::max<DWORD>(maxName * 2, 256);
            maxData = std::max<DWORD>(cb, maxData * 2);
            // Cancels the loop's increment so that the same index is read again. At index 0 the
            // unsigned counter wraps round and the increment brings it back to 0.
            --i;
            continue;
        }
        if (r != 0) return r;
        // The buffers are larger than most entries, so name and data are cut to the lengths the
        // call returned.
        out->push_back({name.substr(0, cch), type, data.substr(0, cb)});
    }
}

LONG readSubkeys(HKEY h, std::vector<std::u16string>* out) {
    for (DWORD i = 0;; ++i) {
        // Has room for the longest key name plus its null, so unlike readValues this loop needs no
        // retry with a larger buffer.
        WCHAR name[REG_MAX_KEY_NAME + 1];
        DWORD cch = REG_MAX_KEY_NAME + 1;
        LONG r = RegEnumKeyExW(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (r == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) return 0;
        if (r != 0) return r;
        out->emplace_back(name, cch);
    }
}

bool sameName(const std::u16string& a, const std::u16string& b) { return registry::namesEqual(a, b); }

// Prints a key before its subkeys and adds to matches on the way down. The caller keeps ownership
// of h. An error inside a subkey ends the whole walk, with the output so far already printed.
LONG queryTree(HKEY h, const std::u16string& path, const Options& opt, int* matches) {
    std::vector<Value> values;
    LONG r = readValues(h, &values);
    if (r != 0) return r;
    // Points into values, which must not change while these pointers are in use.
    std::vector<const Value*> shownValues;
    for (const auto& v : values)
        if (!opt.value || sameName(v.name, *opt.value)) shownValues.push_back(&v);
    // When a value name is given, a key without it prints nothing, but its subkeys are still
    // searched. Without a name the key counts too: one with 3 values adds 4 matches.
    if (!opt.value || !shownValues.empty()) {
        std::printf("\n%s\n", utf8(path).c_str());
        for (const Value* v : shownValues) printValue(*v);
        *matches += opt.value ? static_cast<int>(shownValues.size()) : static_cast<int>(shownValues.size()) + 1;
    }
    std::vector<std::u16string> subkeys;
    if ((r = readSubkeys(h, &subkeys)) != 0) return r;
    for (const auto& name : subkeys) {
        HKEY child = nullptr;
        if (RegOpenKeyExW(h, name.c_str(), 0, KEY_READ, &child) != 0) continue;  // deleted meanwhile
        r = queryTree(child, path + u"\\" + name, opt, matches);
        // Closed before the result is checked, so a failing branch leaves no handle open.
        RegCloseKey(child);
        if (r != 0) return r;
    }
    return 0;
}

// Reads decimal, or hex after 0x, with no sign or spaces allowed. Empty text, a foreign character
// or a number above max gives false and leaves out unchanged.
bool parseUnsigned(const std::u16string& text, std::uint64_t max, std::uint64_t* out) {
    std::string s = utf8(text);
    if (s.empty()) return false;
    int base = 10;
    size_t i = 0;
    // A bare "0x" is too short for the prefix, so it is read as decimal and refused at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    }
    std::uint64_t v = 0;
    for (; i < s.size(); ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Tests before multiplying, so v cannot overflow. With max 255 and v at 25, a next digit 5
        // passes because (255 - 5) / 10 is 25, while 6 gives 24 and is refused. The subtraction
        // needs max to be at least the largest digit, 15.
        if (v > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) return false;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    *out = v;
    return true;
}

// The bytes reg.exe stores for /t type /d data; false for bad data.
bool encode(DWORD type, const std::u16string& data, std::string* out) {
    std::uint64_t v = 0;
    switch (type) {
        case REG_SZ:
        // The terminator is part of the stored data: "ab" takes 6 bytes.
        case REG_EXPAND_SZ: *out = bytesOf(data + u'\0'); return true;
        case REG_MULTI_SZ: {
            // Splits at the two characters backslash and 0, and ends each string with a null. The
            // text a\0b becomes a 0 b 0, plus the final null of the list, 10 bytes in all.
            std::u16string w;
            size_t i = 0;
            while (i <= data.size()) {
                size_t j = data.find(u"\\0", i);
                if (j == std::u16string::npos) j = data.size();
                w += data.substr(i, j - i);
                w.push_back(0);
                // Steps over the separator. After the last string j is the text's length, so i
                // lands past the end and the loop stops.
                i = j + 2;
            }
            // The loop runs once even for empty text and adds one null. Dropping it leaves just
            // the list's own terminator.
            if (data.empty()) w.clear();
            w.push_back(0);
            *out = bytesOf(w);
            return true;
        }
        case REG_DWORD:
        case REG_QWORD: {
            // Empty data counts as 0, so add can set a number without being given data.
            if (!parseUnsigned(data.empty() ? u"0" : data, type == REG_DWORD ? 0xFFFFFFFFull : ~0ull, &v)) return false;
            out->clear();
            // Low byte first, as littleEndian reads it back: the DWORD 300 is stored as 2C 01 00
            // 00.
            for (int i = 0; i < (type == REG_DWORD ? 4 : 8); ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
            return true;
        }
        default: {  // REG_BINARY, REG_NONE: hex digits
            // Two digits make one byte, so an odd count is refused. Empty text passes and gives no
            // bytes.
            if (data.size() % 2) return false;
            out->clear();
            for (size_t i = 0; i < data.size(); i += 2) {
                std::uint64_t b = 0;
                // The added prefix makes parseUnsigned read the pair as hex: "0A" gives 10, and a
                // pair with any other character fails.
                if (!parseUnsigned(u"0x" + data.substr(i, 2), 0xFF, &b)) return false;
                out->push_back(static_cast<char>(b));
            }
            return true;
        }
    }
}

// Ignores case, so reg_dword works, and leaves type alone when nothing matches. The default branch
// of encode relies on this list: through add it gets just REG_BINARY and REG_NONE.
bool typeFromName(const std::string& name, DWORD* type) {
    struct {
        const char* name;
        DWORD type;
    } const kTypes[] = {{"REG_SZ", REG_SZ},         {"REG_EXPAND_SZ", REG_EXPAND_SZ}, {"REG_MULTI_SZ", REG_MULTI_SZ},
                        {"REG_DWORD", REG_DWORD},   {"REG_QWORD", REG_QWORD},         {"REG_BINARY", REG_BINARY},
                        {"REG_NONE", REG_NONE}};
    for (const auto& t : kTypes) {
        if (strcasecmp(t.name, name.c_str()) == 0) {
            *type = t.type;
            return true;
        }
    }
    return false;
}

}  // namespace

// Returns 1 so that a command can report an error and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    return 1;
}

Answer confirm(const std::string& question, std::FILE* to) {
    std::fputs(question.c_str(), to);
    // The question has no newline at its end, so without the flush it could sit in the buffer
    // while the program waits for input.
    std::fflush(to);
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        std::fputs("\n", to);
        return Answer::none;
    }
    // Anything other than y or yes in either case is a No, including an empty line. End of input
    // was told apart above.
    return strcasecmp(answer.c_str(), "y") == 0 || strcasecmp(answer.c_str(), "yes") == 0 ? Answer::yes : Answer::no;
}

int query(const KeyArg& key, const Options& opt) {
    HKEY h = nullptr;
    LONG r = RegOpenKeyExW(key.root, key.sub.c_str(), 0, KEY_READ, &h);
    if (r != 0) return failCode(r, key.root);
    if (opt.recurse) {
        int matches = 0;
        r = queryTree(h, key.display, opt, &matches);
        RegCloseKey(h);
        if (r != 0) return failCode(r, key.root);
        std::printf("\nEnd of search: %d match(es) found.\n", matches);
        // Finding nothing is a failure just when a value name was searched for.
        return matches || !opt.value ? 0 : 1;
    }
    if (opt.value) {
        Value v{*opt.value};
        DWORD size = 0;
        // The first call, without a buffer, gets the type and size. The second fills the buffer,
        // and the last resize cuts it to the length actually read.
        r = RegQueryValueExW(h, v.name.c_str(), nullptr, &v.type, nullptr, &size);
        if (r == 0) {
            v.data.resize(size);
            r = RegQueryValueExW(h, v.name.c_str(), nullptr, &v.type, reinterpret_cast<BYTE*>(v.data.data()), &size);
            v.data.resize(size);
        }
        // Show the name as stored.
        std::vector<Value> all;
        // Lookup goes by sameName, so the stored spelling may differ from the one typed. If this
        // listing fails, the typed name is printed and the query still succeeds.
        if (r == 0 && readValues(h, &all) == 0)
            for (const auto& a : all)
                if (sameName(a.name, v.name)) v.name = a.name;
        RegCloseKey(h);
        // An unset default value is a normal state of a key and gives exit code 0. Any other
        // missing value goes on to failCode.
        if (r == static_cast<LONG>(ERROR_FILE_NOT_FOUND) && v.name.empty()) {
            std::printf("\n%s\n    (Default)    REG_SZ    (value not set)\n\n", utf8(key.display).c_str());
            return 0;
        }
        if (r != 0) return failCode(r, key.root);
        std::printf("\n%s\n", utf8(key.display).c_str());
        printValue(v);
        std::puts("");
        return 0;
    }
    std::vector<Value> values;
    std::vector<std::u16string> subkeys;
    r = readValues(h, &values);
    if (r == 0) r = readSubkeys(h, &subkeys);
    // Both lists are complete before anything is printed, so an error here leaves no partial
    // listing, unlike the recursive search.
    RegCloseKey(h);
    if (r != 0) return failCode(r, key.root);
    std::printf("\n%s\n", utf8(key.display).c_str());
    for (const auto& v : values) printValue(v);
    std::puts("");
    for (const auto& s : subkeys) std::printf("%s\\%s\n", utf8(key.display).c_str(), utf8(s).c_str());
    return 0;
}

int add(const KeyArg& key, const Options& opt) {
    DWORD type = REG_SZ;
    if (opt.type && !typeFromName(*opt.type, &type)) return fail("Invalid type \"" + *opt.type + "\".");
    std::string data;
    // Data or a type without a value name means the default value, whose name is empty. With none
    // of the three, the command just creates the key.
    const bool setsValue = opt.value || opt.data || opt.type;
    // Runs before the key is opened or created, so bad data changes nothing.
    if (setsValue && !encode(type, opt.data.value_or(u""), &data))
        return fail("Invalid data \"" + utf8(opt.data.value_or(u"")) + "\" for " + typeName(type) + ".");
    std::u16string name = opt.value.value_or(u"");
    // Checked before the key is created, so that a refused value leaves no key behind.
    if (name.size() > REG_MAX_VALUE_NAME) return failCode(static_cast<LONG>(ERROR_INVALID_PARAMETER), key.root);
    HKEY h = nullptr;
    // Opens the key if it exists and creates it otherwise, so add works for both.
    LONG r = RegCreateKeyExW(key.root, key.sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &h, nullptr);
    if (r != 0) return failCode(r, key.root);
    if (!setsValue) {
        RegCloseKey(h);
        return changed(key.root);
    }
    // With no buffers passed, the call just tests whether the value exists.
    if (!opt.force && RegQueryValueExW(h, name.c_str(), nullptr, nullptr, nullptr, nullptr) == 0) {
        Answer answer = confirm("Value " + valueLabel(name) + " exists, overwrite(Yes/No)? ");
        if (answer != Answer::yes) {
            RegCloseKey(h);
            // Reached for an existing value, whose key was therefore there before, so declining
            // leaves nothing new behind.
            return canceled(answer);
        }
    }
    // The size covers the terminators, which encode has already put into data.
    r = RegSetValueExW(h, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
    RegCloseKey(h);
    return r == 0 ? changed(key.root) : failCode(r, key.root);
}

int remove(const KeyArg& key, const Options& opt) {
    if (!opt.value && !opt.allValues) {
        // An empty subkey would mean the root itself, which this command does not delete.
        if (key.sub.empty()) return fail("Invalid key name.");
        if (!opt.force) {
            Answer answer = confirm("Permanently delete the registry key " + utf8(key.display) + " (Yes/No)? ");
            if (answer != Answer::yes) return canceled(answer);
        }
        LONG r = registry::deleteTree(key.root, key.sub.c_str());
        return r == 0 ? changed(key.root) : failCode(r, key.root);
    }
    HKEY h = nullptr;
    // Listing the values needs the query right, and deleting them needs the set right.
    LONG r = RegOpenKeyExW(key.root, key.sub.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &h);
    if (r != 0) return failCode(r, key.root);
    if (opt.allValues) {
        Answer answer = opt.force ? Answer::yes
                                  : confirm("Delete all values under the registry key " + utf8(key.display) +
                                            " (Yes/No)? ");
        if (answer != Answer::yes) {
            RegCloseKey(h);
            return canceled(answer);
        }
        // The names are collected before the first deletion, because removing values during an
        // enumeration by index would shift the ones that follow and skip some.
        std::vector<Value> values;
        r = readValues(h, &values);
        // Stops at the first failure and reports it. Values deleted before that stay deleted.
        for (size_t i = 0; r == 0 && i < values.size(); ++i) r = RegDeleteValueW(h, values[i].name.c_str());
    } else {
        Answer answer =
            opt.force ? Answer::yes : confirm("Delete the registry value " + valueLabel(*opt.value) + " (Yes/No)? ");
        if (answer != Answer::yes) {
            RegCloseKey(h);
            return canceled(answer);
        }
        // The value is present here: the first branch has returned when both options were missing,
        // and allValues was handled above.
        r = RegDeleteValueW(h, opt.value->c_str());
    }
    RegCloseKey(h);
    return r == 0 ? changed(key.root) : failCode(r, key.root);
}

int exportFile(const KeyArg& key, const std::string& file, const Options& opt) {
    std::string bytes, problem;
    // The whole export is built in memory first, so a key that cannot be exported leaves the
    // target file as it was.
    LONG r = registry::exportKey(key.root, key.sub, &bytes, &problem);
    if (r != 0 && !problem.empty()) return fail("Cannot export " + utf8(key.display) + ": " + problem + ". Nothing was written.");
    if (r != 0) return failCode(r, key.root);
    // Keeps the question and the closing message out of the exported data when that goes to
    // standard output.
    std::FILE* texts = stdstreams::isStandardOutput(file) ? stderr : stdout;
    if (!opt.force && access(file.c_str(), F_OK) == 0) {
        Answer answer = confirm("File " + file + " already exists. Overwrite (Yes/No)? ", texts);
        if (answer != Answer::yes) return canceled(answer, texts);
    }
    // The file as the user named it: a link's file, a device or FIFO
    // written into, a regular file replaced whole and flushed.
    userfile::Options write;
    write.durable = true;
    std::string error;
    if (!userfile::writeFile(file, bytes, write, &error)) {
        if (!error.empty()) error[0] = 'C';  // "cannot write NAME: REASON"
        return fail(error + ".");
    }
    return done(texts);
}

int importFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("Cannot open " + file + ".");
    registry::ImportLimits limits;
    std::string bytes;
    struct stat st {};
    // The size is a hint to avoid regrowing, capped by the limit. A pipe or an empty file reserves
    // nothing and is still read below.
    if (stat(file.c_str(), &st) == 0 && st.st_size > 0)
        bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), limits.maxFileSize + 1));
    std::vector<char> buf(1 << 16);
    // Stops once the limit is passed, so at most one 64 KiB buffer beyond it is held in memory,
    // however long the input is. importText gets the same limits.
    while (in && bytes.size() <= limits.maxFileSize) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        // The last read usually comes up short, so the count it reports is appended, not the
        // buffer's full size.
        bytes.append(buf.data(), static_cast<size_t>(in.gcount()));
    }
    // Reaching the end sets the fail and eof bits but not bad, so this catches real read errors
    // alone.
    if (in.bad()) return fail("Cannot read " + file + ".");
    registry::ImportResult result = registry::importText(bytes, limits);
    // A damaged hive gets the wording of errorMessage, which names the hive file found through
    // result.root. Other errors carry their own message.
    if (result.error == static_cast<LONG>(ERROR_REGISTRY_CORRUPT))
        return fail(file + ": " + errorMessage(result.error, result.root));
    if (result.error != 0) return fail(file + ": " + result.message);
    // An import that touched the machine hive needs the same flush as add and remove.
    return result.machine ? changed(HKEY_LOCAL_MACHINE) : done();
}

}  // namespace ulvreg
