// The ini document: parsing bytes into classified lines, lookups by name and
// edits that leave untouched lines byte for byte as they were.
#include <unordered_set>

#include "profile_names.h"
#include "registry_core.h"
#include "w32/profile.h"
#include "w32/text.h"

namespace w32::profile {

using registry::detail::fold;
using detail::trim;

bool sameName(std::u16string_view a, std::u16string_view b) {
    a = trim(a);
    b = trim(b);
    return a.size() == b.size() && fold(a) == fold(b);
}

namespace {

constexpr std::size_t npos = std::u16string::npos;

std::u16string_view stripQuotes(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

Document::Line Document::classify(Line line) {
    using Kind = Line::Kind;
    line.name.clear();
    line.value.clear();
    if (line.kind == Kind::Opaque) return line;
    std::u16string_view t = trim(line.text);
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == u';') {
        line.kind = Kind::Comment;
    } else if (t.front() == u'[') {
        line.kind = Kind::Section;
        std::size_t close = t.find(u']', 1);
        line.name = trim(t.substr(1, close == npos ? npos : close - 1));
    } else if (std::size_t eq = t.find(u'='); eq != npos) {
        line.kind = Kind::Entry;
        line.name = trim(t.substr(0, eq));
        line.value = trim(t.substr(eq + 1));
    } else {
        line.kind = Kind::Other;
        line.name = t;
    }
    return line;
}

std::optional<Document> Document::parse(std::string_view bytes) {
    if (bytes.size() > kMaxFileBytes) return std::nullopt;
    Document doc;
    bool newlineSeen = false;
    auto add = [&](Line line) {
        if (!newlineSeen && !line.eol.empty()) {
            doc.newline_ = line.eol;
            newlineSeen = true;
        }
        doc.lines_.push_back(classify(std::move(line)));
    };

    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        doc.encoding_ = Encoding::Utf16Le;
        doc.bom_ = bytes.substr(0, 2);
        std::string_view body = bytes.substr(2);
        if (body.size() % 2) doc.tail_ = body.substr(body.size() - 1);
        std::size_t units = body.size() / 2;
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
                line.eol = u"\n";
                if (contentEnd > start && unit(contentEnd - 1) == u'\r') {
                    --contentEnd;
                    line.eol = u"\r\n";
                }
            }
            std::size_t next = end < units ? end + 1 : end;
            line.raw = body.substr(2 * start, 2 * (next - start));
            if (contentEnd - start > kMaxLineChars) {
                line.kind = Line::Kind::Opaque;
            } else {
                line.text.reserve(contentEnd - start);
                for (std::size_t i = start; i < contentEnd; ++i) line.text.push_back(unit(i));
            }
            add(std::move(line));
            start = next;
        }
        return doc;
    }

    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding_ = Encoding::Utf8Bom;
        doc.bom_ = bytes.substr(0, 3);
        bytes.remove_prefix(3);
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        Line line;
        std::size_t next = bytes.size();
        std::size_t contentEnd = bytes.size();
        if (end != std::string_view::npos) {
            next = end + 1;
            contentEnd = end;
            line.eol = u"\n";
            if (contentEnd > start && bytes[contentEnd - 1] == '\r') {
                --contentEnd;
                line.eol = u"\r\n";
            }
        }
        line.raw = bytes.substr(start, next - start);
        std::string_view content = bytes.substr(start, contentEnd - start);
        if (content.size() > kMaxLineChars) {
            line.kind = Line::Kind::Opaque;
        } else {
            line.text = doc.encoding_ == Encoding::Utf8Bom ? text::utf8ToUtf16(content)
                                                           : text::toWide(content, CP_ACP);
        }
        add(std::move(line));
        start = next;
    }
    return doc;
}

std::size_t Document::findSection(std::u16string_view section) const {
    std::u16string want = fold(trim(section));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::Kind::Section && l.name.size() == want.size() && fold(l.name) == want) return i;
    }
    return npos;
}

std::size_t Document::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
    return i;
}

std::size_t Document::entriesEnd(std::size_t header) const {
    std::size_t end = header + 1;
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::Kind::Section; ++i) {
        auto k = lines_[i].kind;
        if (k == Line::Kind::Entry || k == Line::Kind::Other || k == Line::Kind::Opaque) end = i + 1;
    }
    return end;
}

std::size_t Document::findKey(std::size_t header, std::u16string_view key) const {
    std::u16string want = fold(trim(key));
    for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Line::Kind::Section; ++i) {
        const Line& l = lines_[i];
        if ((l.kind == Line::Kind::Entry || l.kind == Line::Kind::Other) && l.name.size() == want.size() &&
            fold(l.name) == want)
            return i;
    }
    return npos;
}

std::vector<std::u16string> Document::sectionNames() const {
    std::vector<std::u16string> out;
    std::unordered_set<std::u16string> seen;
    for (const Line& l : lines_)
        if (l.kind == Line::Kind::Section && seen.insert(fold(l.name)).second) out.push_back(l.name);
    return out;
}

bool Document::hasSection(std::u16string_view section) const { return findSection(section) != npos; }

std::optional<std::vector<std::u16string>> Document::keyNames(std::u16string_view section) const {
    std::size_t h = findSection(section);
    if (h == npos) return std::nullopt;
    std::vector<std::u16string> out;
    std::unordered_set<std::u16string> seen;
    for (std::size_t i = h + 1, end = sectionEnd(h); i < end; ++i) {
        const Line& l = lines_[i];
        if ((l.kind == Line::Kind::Entry || l.kind == Line::Kind::Other) && seen.insert(fold(l.name)).second)
            out.push_back(l.name);
    }
    return out;
}

std::optional<std::u16string> Document::rawValue(std::u16string_view section, std::u16string_view key) const {
    std::size_t h = findSection(section);
    if (h == npos) return std::nullopt;
    std::size_t k = findKey(h, key);
    if (k == npos) return std::nullopt;
    return lines_[k].value;
}

std::optional<std::u16string> Document::value(std::u16string_view section, std::u16string_view key) const {
    auto raw = rawValue(section, key);
    if (!raw) return std::nullopt;
    return std::u16string(stripQuotes(*raw));
}

std::optional<std::vector<std::u16string>> Document::sectionLines(std::u16string_view section) const {
    std::size_t h = findSection(section);
    if (h == npos) return std::nullopt;
    std::vector<std::u16string> out;
    for (std::size_t i = h + 1, end = sectionEnd(h); i < end; ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::Kind::Entry) out.push_back(l.name + u"=" + l.value);
        else if (l.kind == Line::Kind::Other) out.push_back(l.name);
    }
    return out;
}

Document::Line Document::makeLine(std::u16string text) const {
    Line l;
    l.text = std::move(text);
    l.eol = newline_;
    l.dirty = true;
    return classify(std::move(l));
}

void Document::terminateLast() {
    if (lines_.empty() || !lines_.back().eol.empty()) return;
    Line& last = lines_.back();
    last.eol = newline_;
    if (!last.dirty) last.raw += encode(newline_);
}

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
        if (at == lines_.size()) terminateLast();
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                      makeLine(std::u16string(key) + u"=" + std::u16string(value)));
        return true;
    }
    Line& l = lines_[k];
    std::u16string text;
    if (l.kind == Line::Kind::Entry) {
        // Keep the key and the spacing around '=' as the file has them.
        std::size_t eq = l.text.find(u'=');
        std::size_t from = eq + 1;
        while (from < l.text.size() && detail::isBlank(l.text[from])) ++from;
        if (std::u16string_view(l.text).substr(from) == value) return false;
        text = l.text.substr(0, from);
    } else {
        std::size_t lead = 0;
        while (lead < l.text.size() && detail::isBlank(l.text[lead])) ++lead;
        text = l.text.substr(0, lead) + l.name + u"=";
    }
    text += value;
    l.text = std::move(text);
    l.dirty = true;
    l = classify(std::move(l));
    return true;
}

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
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h + 1),
                     lines_.begin() + static_cast<std::ptrdiff_t>(entriesEnd(h)));
    }
    if (h + 1 == lines_.size()) terminateLast();
    std::vector<Line> fresh;
    fresh.reserve(lines.size());
    for (const auto& text : lines) fresh.push_back(makeLine(text));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(h + 1), std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
}

std::string Document::encode(std::u16string_view text) const {
    switch (encoding_) {
    case Encoding::Utf16Le: return registry::detail::wideBytes(text);
    case Encoding::Utf8Bom: return text::utf16ToUtf8(text);
    case Encoding::Ansi: break;
    }
    return text::fromWide(text, CP_ACP);
}

std::string Document::serialize() const {
    std::string out = bom_;
    for (const Line& l : lines_) out += l.dirty ? encode(l.text + l.eol) : l.raw;
    out += tail_;
    return out;
}

}  // namespace w32::profile
