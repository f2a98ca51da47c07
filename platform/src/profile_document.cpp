// The ini document: parsing bytes into classified lines, lookups by name and
// edits that leave untouched lines byte for byte as they were.
#include <algorithm>
#include <unordered_set>

#include "profile_names.h"
#include "registry_core.h"
#include "w32/profile.h"
#include "w32/text.h"

namespace w32::profile {

using registry::detail::equalsFolded;
using registry::detail::fold;
using detail::trim;

// Blanks around either name and differences that folding removes do not count. The length test
// comes first and spares folding names that cannot match; it relies on folding to keep the length.
bool sameName(std::u16string_view a, std::u16string_view b) {
    a = trim(a);
    b = trim(b);
    return a.size() == b.size() && fold(a) == fold(b);
}

namespace {

constexpr std::size_t npos = std::u16string::npos;

// Removes one matching pair at most: "a b" in double quotes loses them, while a lone quote or a
// value that opens with one kind and closes with the other stays as it is.
std::u16string_view stripQuotes(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// part must be a view into whole, or the pointer difference means nothing. Offsets are stored
// instead of views because they stay right when the text is moved to another buffer.
std::uint32_t offsetIn(std::u16string_view whole, std::u16string_view part) {
    return static_cast<std::uint32_t>(part.data() - whole.data());
}

// Whether text in the process's ANSI code page may be taken byte for unit
// where a line is plain ASCII: the code page is one that keeps ASCII as it
// is (no shift states), and it decodes every ASCII byte to itself.
bool ansiKeepsAscii() {
    const UINT cp = text::ansiCodePage();
    const bool known = cp == CP_UTF8 || cp == 874 || cp == 932 || cp == 936 || cp == 949 || cp == 950 ||
                       (cp >= 1250 && cp <= 1258);
    if (!known) return false;
    // The list of code pages alone is not relied on: all 128 ASCII values go through the real
    // decoder, and a changed unit or a different length turns the shortcut off.
    std::string probe;
    for (int c = 0; c < 0x80; ++c) probe.push_back(static_cast<char>(c));
    const std::u16string wide = text::toWide(probe, CP_ACP);
    return std::equal(probe.begin(), probe.end(), wide.begin(), wide.end(),
                      [](char a, char16_t b) { return static_cast<char16_t>(a) == b; });
}

// Appends a line's bytes as text: plain ASCII unit for byte where allowed,
// everything else through the decoder.
void appendDecoded(std::u16string& out, std::string_view bytes, bool asciiAsIs, Encoding encoding) {
    if (asciiAsIs) {
        // Room is made first and filled in place. At the first byte of 0x80 or above the output
        // shrinks back to start, so the decoder gets the whole line and no half-copied text
        // remains.
        const std::size_t start = out.size();
        out.resize(start + bytes.size());
        char16_t* to = out.data() + start;
        std::size_t i = 0;
        for (; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x80) break;
            to[i] = c;
        }
        if (i == bytes.size()) return;
        out.resize(start);
    }
    out += encoding == Encoding::Utf8Bom ? text::utf8ToUtf16(bytes) : text::toWide(bytes, CP_ACP);
}

}  // namespace

// textAt has two meanings: an index into edits_ for a changed line, an offset into chars_ for one
// still as parsed. The view lasts only until that storage changes.
std::u16string_view Document::textOf(const Line& l) const {
    if (l.dirty) return edits_[l.textAt];
    return std::u16string_view(chars_).substr(l.textAt, l.textLength);
}

void Document::classify(Line& line, std::u16string_view text) {
    using Kind = Line::Kind;
    // Cleared first because setText classifies a line again, and kinds without a name or value
    // must not keep old offsets.
    line.nameAt = line.nameLength = line.valueAt = line.valueLength = 0;
    // scan marks overlong lines before calling this and passes an empty text for them. Without
    // this return they would turn into blank lines, and entriesEnd would no longer count them as
    // content.
    if (line.kind == Kind::Opaque) return;
    auto setName = [&](std::u16string_view name) {
        line.nameAt = offsetIn(text, name);
        line.nameLength = static_cast<std::uint32_t>(name.size());
    };
    std::u16string_view t = trim(text);
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == u';') {
        line.kind = Kind::Comment;
    } else if (t.front() == u'[') {
        line.kind = Kind::Section;
        std::size_t close = t.find(u']', 1);
        // Whatever follows the first ']' is ignored, so "[ ab ] x" is named "ab". Without a ']'
        // the rest of the line is the name.
        setName(trim(t.substr(1, close == npos ? npos : close - 1)));
    } else if (std::size_t eq = t.find(u'='); eq != npos) {
        line.kind = Kind::Entry;
        // The first '=' divides the line, so "a = b = c" has the value "b = c". Offsets count from
        // the untrimmed text: in "  k = v" the name is at 2 and the value at 6.
        setName(trim(t.substr(0, eq)));
        std::u16string_view value = trim(t.substr(eq + 1));
        line.valueAt = offsetIn(text, value);
        line.valueLength = static_cast<std::uint32_t>(value.size());
    } else {
        // A line without '=' acts as a key whose value is empty, which is why the lookups accept
        // this kind beside Entry.
        line.kind = Kind::Other;
        setName(t);
    }
}

// The one line reader behind both parse and lookup. It calls each once per line until that returns
// false; the text passed is reused for the next line, so a callback must copy what it wants to
// keep.
Encoding Document::scan(std::string_view all, const std::function<bool(Line&, std::u16string_view)>& each) {
    std::u16string text;  // the current line's, its room kept from line to line
    if (all.size() >= 2 && static_cast<unsigned char>(all[0]) == 0xFF && static_cast<unsigned char>(all[1]) == 0xFE) {
        const std::string_view body = all.substr(2);
        // An odd last byte is left out by the division: 7 bytes make 3 units. parse keeps that
        // byte in tail_ so that it is not lost on writing.
        const std::size_t units = body.size() / 2;
        auto unit = [&](std::size_t i) {
            return static_cast<char16_t>(static_cast<unsigned char>(body[2 * i]) |
                                         (static_cast<unsigned char>(body[2 * i + 1]) << 8));
        };
        std::size_t start = 0;
        while (start < units) {
            std::size_t end = start;
            while (end < units && unit(end) != u'\n') ++end;
            Line line;
            std::size_t contentEnd = end;
            if (end < units) {
                line.eol = Eol::Lf;
                // A carriage return belongs to the line end only directly before the line feed;
                // elsewhere it stays in the text. The start check keeps an empty line from looking
                // at the unit before it.
                if (contentEnd > start && unit(contentEnd - 1) == u'\r') {
                    --contentEnd;
                    line.eol = Eol::CrLf;
                }
            }
            const std::size_t next = end < units ? end + 1 : end;
            // Raw positions are bytes from the start of the file, so units are doubled and the 2
            // BOM bytes added: a line from unit 3 with the next at 7 has rawAt 8 and rawLength 8.
            line.rawAt = static_cast<std::uint32_t>(2 + 2 * start);
            line.rawLength = static_cast<std::uint32_t>(2 * (next - start));
            text.clear();
            // An overlong line is not decoded, but its raw range is already recorded, so serialize
            // can still copy it unchanged.
            if (contentEnd - start > kMaxLineChars) {
                line.kind = Line::Kind::Opaque;
            } else {
                for (std::size_t i = start; i < contentEnd; ++i) text.push_back(unit(i));
            }
            classify(line, text);
            if (!each(line, text)) break;
            start = next;
        }
        return Encoding::Utf16Le;
    }

    Encoding encoding = Encoding::Ansi;
    std::size_t start = 0;
    if (all.size() >= 3 && all.substr(0, 3) == "\xEF\xBB\xBF") {
        encoding = Encoding::Utf8Bom;
        start = 3;
    }
    // Settled once before the loop, since the ANSI answer takes a decoder run over all of ASCII.
    const bool asciiAsIs = encoding == Encoding::Utf8Bom || ansiKeepsAscii();
    while (start < all.size()) {
        const std::size_t end = all.find('\n', start);
        Line line;
        std::size_t next = all.size();
        std::size_t contentEnd = all.size();
        if (end != std::string_view::npos) {
            next = end + 1;
            contentEnd = end;
            line.eol = Eol::Lf;
            if (contentEnd > start && all[contentEnd - 1] == '\r') {
                --contentEnd;
                line.eol = Eol::CrLf;
            }
        }
        line.rawAt = static_cast<std::uint32_t>(start);
        line.rawLength = static_cast<std::uint32_t>(next - start);
        const std::string_view content = all.substr(start, contentEnd - start);
        text.clear();
        // The limit counts bytes here, but UTF-16 units in the branch above.
        if (content.size() > kMaxLineChars) {
            line.kind = Line::Kind::Opaque;
        } else {
            appendDecoded(text, content, asciiAsIs, encoding);
        }
        classify(line, text);
        if (!each(line, text)) break;
        start = next;
    }
    return encoding;
}

// Fails only on size; any content parses, because a line that fits no other kind becomes Other or
// Opaque.
std::optional<Document> Document::parse(std::string_view bytes) {
    if (bytes.size() > kMaxFileBytes) return std::nullopt;
    Document doc;
    doc.bytes_.assign(bytes);
    const std::string_view all = doc.bytes_;
    // One more than the line feeds, for a last line without one. It only reserves room, so a stray
    // 0x0A byte inside a UTF-16 unit does no harm.
    doc.lines_.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
    doc.chars_.reserve(all.size());
    bool newlineSeen = false;
    doc.encoding_ = scan(all, [&doc, &newlineSeen](Line& line, std::u16string_view text) {
        // The first line end found becomes the style for lines added later, so a file with CRLF
        // gets new lines with CRLF.
        if (!newlineSeen && line.eol != Eol::None) {
            doc.newline_ = line.eol;
            newlineSeen = true;
        }
        // Taken before the text is appended, when the size of chars_ is exactly where this line
        // will begin.
        line.textAt = static_cast<std::uint32_t>(doc.chars_.size());
        line.textLength = static_cast<std::uint32_t>(text.size());
        doc.chars_ += text;
        doc.lines_.push_back(line);
        return true;
    });
    if (doc.encoding_ == Encoding::Utf16Le) {
        doc.bom_ = all.substr(0, 2);
        // The BOM is 2 bytes, so an odd file size means an odd body: of 9 bytes, 2 are the BOM, 6
        // make 3 units and the last one goes into tail_.
        if (all.size() % 2) doc.tail_ = all.substr(all.size() - 1);
    } else if (doc.encoding_ == Encoding::Utf8Bom) {
        doc.bom_ = all.substr(0, 3);
    }
    return doc;
}

// Gives the same answer as parse followed by value, but stores no lines and stops reading as soon
// as the answer is known.
std::optional<std::u16string> Document::lookup(std::string_view bytes, std::u16string_view section,
                                               std::u16string_view key) {
    if (bytes.size() > kMaxFileBytes) return std::nullopt;
    // As findSection and findKey: the key within the first section of that
    // name, up to the next section header.
    const std::u16string wantSection = fold(trim(section)), wantKey = fold(trim(key));
    bool inSection = false;
    std::optional<std::u16string> found;
    scan(bytes, [&](Line& line, std::u16string_view text) {
        const std::u16string_view name = text.substr(line.nameAt, line.nameLength);
        if (line.kind == Line::Kind::Section) {
            // Any header after the wanted one ends the search, even one that repeats the same
            // name.
            if (inSection) return false;
            inSection = equalsFolded(name, wantSection);
            return true;
        }
        if (inSection && (line.kind == Line::Kind::Entry || line.kind == Line::Kind::Other) &&
            equalsFolded(name, wantKey)) {
            // The first match wins. For a line without '=' the value range is empty, so the result
            // is an empty string, not nullopt.
            found = std::u16string(stripQuotes(text.substr(line.valueAt, line.valueLength)));
            return false;
        }
        return true;
    });
    return found;
}

// Where a name occurs twice the first section wins, and reads and edits that go through here all
// see that one. The length test is a cheap filter and, as in sameName, needs folding to keep the
// length.
std::size_t Document::findSection(std::u16string_view section) const {
    const std::u16string want = fold(trim(section));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::Kind::Section && l.nameLength == want.size() && equalsFolded(nameOf(l), want)) return i;
    }
    return npos;
}

std::size_t Document::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
    return i;
}

// The index after the last line with content, so blank lines and comments at the end of a section
// stay outside. With the header at 0, an entry at 1, a blank at 2 and the next header at 3 this
// gives 2, where sectionEnd gives 3.
std::size_t Document::entriesEnd(std::size_t header) const {
    std::size_t end = header + 1;
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::Kind::Section; ++i) {
        auto k = lines_[i].kind;
        if (k == Line::Kind::Entry || k == Line::Kind::Other || k == Line::Kind::Opaque) end = i + 1;
    }
    return end;
}

std::size_t Document::findKey(std::size_t header, std::u16string_view key) const {
    const std::u16string want = fold(trim(key));
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::Kind::Section; ++i) {
        const Line& l = lines_[i];
        if ((l.kind == Line::Kind::Entry || l.kind == Line::Kind::Other) && l.nameLength == want.size() &&
            equalsFolded(nameOf(l), want))
            return i;
    }
    return npos;
}

// Names that differ only by folding are listed once, in file order and in the spelling of their
// first header.
std::vector<std::u16string> Document::sectionNames() const {
    std::vector<std::u16string> out;
    std::unordered_set<std::u16string> seen;
    for (const Line& l : lines_)
        if (l.kind == Line::Kind::Section && seen.insert(fold(nameOf(l))).second) out.emplace_back(nameOf(l));
    return out;
}

bool Document::hasSection(std::u16string_view section) const { return findSection(section) != npos; }

// nullopt means there is no such section; an empty list means it exists but holds no keys.
std::optional<std::vector<std::u16string>> Document::keyNames(std::u16string_view section) const {
    std::size_t h = findSection(section);
    if (h == npos) return std::nullopt;
    std::vector<std::u16string> out;
    std::unordered_set<std::u16string> seen;
    for (std::size_t i = h + 1, end = sectionEnd(h); i < end; ++i) {
        const Line& l = lines_[i];
        if ((l.kind == Line::Kind::Entry || l.kind == Line::Kind::Other) && seen.insert(fold(nameOf(l))).second)
            out.emplace_back(nameOf(l));
    }
    return out;
}

// Returns the value with its quotes; value() is this plus stripQuotes.
std::optional<std::u16string> Document::rawValue(std::u16string_view section, std::u16string_view key) const {
    std::size_t h = findSection(section);
    if (h == npos) return std::nullopt;
    std::size_t k = findKey(h, key);
    if (k == npos) return std::nullopt;
    return std::u16string(valueOf(lines_[k]));
}

std::optional<std::u16string> Document::value(std::u16string_view section, std::u16string_view key) const {
    auto raw = rawValue(section, key);
    if (!raw) return std::nullopt;
    return std::u16string(stripQuotes(*raw));
}

// Entries are rebuilt from their trimmed parts, so "  k = v" comes out as "k=v". Quotes and
// repeated keys are kept, while blank, comment and opaque lines are left out.
std::optional<std::vector<std::u16string>> Document::sectionLines(std::u16string_view section) const {
    std::size_t h = findSection(section);
    if (h == npos) return std::nullopt;
    std::vector<std::u16string> out;
    for (std::size_t i = h + 1, end = sectionEnd(h); i < end; ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::Kind::Entry) {
            std::u16string entry(nameOf(l));
            entry += u'=';
            entry += valueOf(l);
            out.push_back(std::move(entry));
        } else if (l.kind == Line::Kind::Other) {
            out.emplace_back(nameOf(l));
        }
    }
    return out;
}

void Document::setText(Line& line, std::u16string text) {
    line.textLength = static_cast<std::uint32_t>(text.size());
    // A line already changed reuses its slot in edits_; otherwise it gets a new one and textAt
    // switches from an offset to that index. Slots are not removed when lines are erased, so the
    // other lines' indexes stay right.
    if (line.dirty) {
        edits_[line.textAt] = std::move(text);
    } else {
        line.textAt = static_cast<std::uint32_t>(edits_.size());
        edits_.push_back(std::move(text));
        line.dirty = true;
    }
    // An edit can change the kind: "k" is Other, but "k=v" is an Entry with a value range.
    classify(line, edits_[line.textAt]);
}

Document::Line Document::makeLine(std::u16string text) {
    Line l;
    l.eol = newline_;
    setText(l, std::move(text));
    return l;
}

// Must run before a line is put after the last one, or "a=1" and "b=2" would be written as
// "a=1b=2". eolAdded is for unchanged lines, whose raw bytes lack the new ending; a dirty line is
// written with its eol anyway.
void Document::terminateLast() {
    if (lines_.empty() || lines_.back().eol != Eol::None) return;
    Line& last = lines_.back();
    last.eol = newline_;
    if (!last.dirty) last.eolAdded = true;
}

// Returns whether the document changed, so false means the value was already there. A missing
// section is added at the end of the file, a missing key after the last content line of its
// section.
bool Document::setValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    section = trim(section);
    key = trim(key);
    std::size_t h = findSection(section);
    if (h == npos) {
        terminateLast();
        lines_.push_back(makeLine(u"[" + std::u16string(section) + u"]"));
        lines_.push_back(makeLine(std::u16string(key) + u"=" + std::u16string(value)));
        return true;
    }
    std::size_t k = findKey(h, key);
    if (k == npos) {
        std::size_t at = entriesEnd(h);
        // Only an insertion at the very end can follow a line without an ending; any earlier line
        // already has one.
        if (at == lines_.size()) terminateLast();
        Line fresh = makeLine(std::u16string(key) + u"=" + std::u16string(value));
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), fresh);
        return true;
    }
    Line& l = lines_[k];
    const std::u16string_view old = textOf(l);
    std::u16string text;
    if (l.kind == Line::Kind::Entry) {
        // Keep the key and the spacing around '=' as the file has them.
        std::size_t eq = old.find(u'=');
        // In "k  =  v" the '=' is at 3 and from stops at 6, so writing w gives "k  =  w". Blanks
        // after the old value are not kept.
        std::size_t from = eq + 1;
        while (from < old.size() && detail::isBlank(old[from])) ++from;
        // An exact comparison of everything to the end of the line: other quotes, other case or
        // trailing blanks in the file count as a change.
        if (old.substr(from) == value) return false;
        text = old.substr(0, from);
    } else {
        // A key without '=' keeps its indentation and spelling: "  K" set to 1 becomes "  K=1".
        std::size_t lead = 0;
        while (lead < old.size() && detail::isBlank(old[lead])) ++lead;
        text = old.substr(0, lead);
        text += nameOf(l);
        text += u'=';
    }
    text += value;
    // The new text must be complete by now, because old and nameOf(l) are views into storage that
    // setText may replace. The line keeps its own eol.
    setText(l, std::move(text));
    return true;
}

// Removes the first match only, so a later line with the same key in that section becomes the one
// that lookups find.
bool Document::deleteKey(std::u16string_view section, std::u16string_view key) {
    std::size_t h = findSection(section);
    if (h == npos) return false;
    std::size_t k = findKey(h, key);
    if (k == npos) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

bool Document::deleteSection(std::u16string_view section) {
    std::size_t h = findSection(section);
    if (h == npos) return false;
    // Stops at entriesEnd, so blank lines and comments just before the next header survive; they
    // then follow whatever came before the deleted section.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h),
                 lines_.begin() + static_cast<std::ptrdiff_t>(entriesEnd(h)));
    return true;
}

void Document::replaceSection(std::u16string_view section, const std::vector<std::u16string>& lines) {
    section = trim(section);
    std::size_t h = findSection(section);
    if (h == npos) {
        terminateLast();
        lines_.push_back(makeLine(u"[" + std::u16string(section) + u"]"));
        h = lines_.size() - 1;
    } else {
        // The header line stays as the file has it. Comments between the old entries go with them,
        // while those after the last entry stay and end up behind the new lines.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h + 1),
                     lines_.begin() + static_cast<std::ptrdiff_t>(entriesEnd(h)));
    }
    // The header may be the file's last line and lack an ending, which it needs before lines are
    // put after it.
    if (h + 1 == lines_.size()) terminateLast();
    std::vector<Line> fresh;
    fresh.reserve(lines.size());
    for (const auto& text : lines) fresh.push_back(makeLine(text));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(h + 1), fresh.begin(), fresh.end());
}

// New text goes out in the encoding the file was read in, so edited and untouched lines do not mix
// encodings.
std::string Document::encode(std::u16string_view text) const {
    switch (encoding_) {
    case Encoding::Utf16Le: return registry::detail::wideBytes(text);
    case Encoding::Utf8Bom: return text::utf16ToUtf8(text);
    case Encoding::Ansi: break;
    }
    return text::fromWide(text, CP_ACP);
}

// Unchanged lines are copied from bytes_ by their raw range and only dirty ones are encoded, so a
// document without edits comes out identical, BOM and odd last byte included.
std::string Document::serialize() const {
    auto eolText = [](Eol eol) {
        if (eol == Eol::CrLf) return std::u16string_view(u"\r\n");
        return eol == Eol::Lf ? std::u16string_view(u"\n") : std::u16string_view();
    };
    std::string out = bom_;
    out.reserve(bytes_.size() + 64);
    for (const Line& l : lines_) {
        if (l.dirty) {
            std::u16string text(textOf(l));
            // Added before encoding, so that in a UTF-16 file the line end is written as 16-bit
            // units too.
            text += eolText(l.eol);
            out += encode(text);
            continue;
        }
        out.append(bytes_, l.rawAt, l.rawLength);
        // The raw range already holds the line's own ending, so one is written here only if
        // terminateLast supplied it.
        if (l.eolAdded) out += encode(eolText(l.eol));
    }
    out += tail_;
    return out;
}

}  // namespace w32::profile
