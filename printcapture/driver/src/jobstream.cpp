/*
 * Builds and checks the tag stream of a printed job. The free functions make the text of a header,
 * a page break and a line record; StreamJoiner reads such a stream, possibly several documents in
 * a row, and passes it to its sink as one document. Its feed gathers tags byte by byte and gives
 * each complete one to tag, which moves the state, while line bytes go through unread. Call finish
 * once after the last feed, because the closing tag is written there. A failure is final: later
 * calls return false.
 */
#include "bxprint/jobstream.h"

#include <cstring>

namespace bxprint {

// Any paper but Letter and Legal gets the A4 count, and landscape changes nothing. The halving
// drops the remainder: A4 has 2287 lines in fine and 1143 otherwise.
int pageLines(const PageFormat& format) {
    int fine = 2287;
    if (format.paper == Paper::Letter) fine = 2148;
    if (format.paper == Paper::Legal) fine = 2733;
    return format.fine ? fine : fine / 2;
}

const char* paperTag(Paper paper) {
    switch (paper) {
    case Paper::Letter: return "<lt>";
    case Paper::Legal: return "<lg>";
    default: return "<a4>";
    }
}

// States every setting, since there is no earlier page to inherit from. A fine A4 portrait page
// gives sf, op, a4, fr, sp.
std::string documentHeader(const PageFormat& format) {
    std::string h = "<sf>";
    h += format.landscape ? "<ol>" : "<op>";
    h += paperTag(format.paper);
    h += format.fine ? "<fr>" : "<nr>";
    h += "<sp>";
    return h;
}

// Names only what changes, so previous must be the format of the page just ended. Two pages of one
// format give just ep and sp; going from A4 to Letter adds lt between them.
std::string pageBreak(const PageFormat& previous, const PageFormat& next) {
    std::string s = "<ep>";
    if (next.landscape != previous.landscape) s += next.landscape ? "<ol>" : "<op>";
    if (next.paper != previous.paper) s += paperTag(next.paper);
    if (next.fine != previous.fine) s += next.fine ? "<fr>" : "<nr>";
    s += "<sp>";
    return s;
}

// line must point to kLineBytes readable bytes; zero bytes are kept because the length is passed.
// The 216 in the tag is plain text, so it has to change together with kLineBytes.
std::string lineRecord(const std::uint8_t* line) {
    std::string s = "<sl216>";
    s.append(reinterpret_cast<const char*>(line), kLineBytes);
    return s;
}

namespace {

// Longest tag text without its brackets. It also bounds the line count in tag: "sl" leaves room
// for six digits, so the sum cannot overflow.
constexpr std::size_t kMaxTag = 8;

bool isSetting(const std::string& t) {
    return t == "op" || t == "ol" || t == "a4" || t == "lt" || t == "lg" || t == "fr" || t == "nr";
}

}  // namespace

// Keeps the first reason. offset_ already includes the offending byte, so a wrong first byte is
// reported at byte 1.
bool StreamJoiner::fail(const std::string& why) {
    if (state_ != State::Failed) error_ = why + " at byte " + std::to_string(offset_);
    state_ = State::Failed;
    return false;
}

bool StreamJoiner::emit(const void* data, std::size_t size) {
    if (size == 0) return true;
    if (!sink_(data, size)) {
        error_ = "cannot write the job file";
        state_ = State::Failed;
        return false;
    }
    return true;
}

// Takes one tag without its brackets, checks it against the state and passes it on. After ep the
// state is Settings again, where another page may start or the document may end.
bool StreamJoiner::tag(const std::string& t) {
    const std::string text = "<" + t + ">";
    switch (state_) {
    case State::DocStart:
    case State::AfterDoc:
        if (t != "sf") return fail("the stream does not start a document");
        ++documents_;
        docPages_ = 0;
        state_ = State::Settings;
        // The first document keeps its start; later ones continue the first.
        return documents_ == 1 ? emit(text.data(), text.size()) : true;
    case State::Settings:
        if (isSetting(t)) return emit(text.data(), text.size());
        if (t == "sp") {
            state_ = State::InPage;
            return emit(text.data(), text.size());
        }
        // A document without a page is refused, since docPages_ restarts at 0 with each sf.
        if (t == "ef" && docPages_ > 0) {
            // Held back: only the last document's end is written (finish).
            state_ = State::AfterDoc;
            return true;
        }
        return fail("unexpected tag <" + t + "> outside a page");
    case State::InPage:
        if (t == "ep") {
            ++pages_;
            ++docPages_;
            state_ = State::Settings;
            return emit(text.data(), text.size());
        }
        if (t.size() > 2 && t.compare(0, 2, "sl") == 0) {
            std::size_t n = 0;
            for (std::size_t i = 2; i < t.size(); ++i) {
                if (t[i] < '0' || t[i] > '9') return fail("bad line tag");
                n = n * 10 + static_cast<std::size_t>(t[i] - '0');
            }
            // Shorter lines are accepted and passed on with their own count.
            if (n > static_cast<std::size_t>(kLineBytes)) return fail("a line of more than 216 bytes");
            if (!emit(text.data(), text.size())) return false;
            lineLeft_ = n;
            // A line of 0 bytes has no data to wait for, so the next byte must open a tag.
            if (n > 0) state_ = State::LineData;
            return true;
        }
        return fail("unexpected tag <" + t + "> inside a page");
    default: return false;
    }
}

// Pieces may be cut anywhere, as inTag_, tagText_ and lineLeft_ carry over between calls. If a
// piece ends 100 bytes into a line of 216, lineLeft_ stays at 116 and the next call goes on from
// there.
bool StreamJoiner::feed(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    while (i < size) {
        if (state_ == State::Failed) return false;
        // Comes before the tag parsing because line data may hold any byte, the opening bracket
        // included.
        if (state_ == State::LineData) {
            std::size_t take = size - i < lineLeft_ ? size - i : lineLeft_;
            if (!emit(p + i, take)) return false;
            i += take;
            offset_ += take;
            lineLeft_ -= take;
            if (lineLeft_ == 0) state_ = State::InPage;
            continue;
        }
        const std::uint8_t c = p[i++];
        ++offset_;
        if (!inTag_) {
            if (c != '<') return fail("data outside a tag");
            inTag_ = true;
            tagText_.clear();
            continue;
        }
        if (c == '>') {
            inTag_ = false;
            if (tagText_.empty()) return fail("empty tag");
            if (!tag(tagText_)) return false;
            continue;
        }
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) || tagText_.size() >= kMaxTag)
            return fail("malformed tag");
        tagText_ += static_cast<char>(c);
    }
    return state_ != State::Failed;
}

bool StreamJoiner::finish() {
    if (state_ == State::Failed) return false;
    // An empty input fails here too, still being in DocStart; inTag_ catches a tag left open after
    // the last document.
    if (state_ != State::AfterDoc || inTag_) return fail("the stream ends inside a document");
    if (pages_ == 0) return fail("no page");
    static const char end[] = "<ef>";
    return emit(end, 4);
}

}  // namespace bxprint
