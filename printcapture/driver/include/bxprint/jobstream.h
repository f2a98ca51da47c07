// The printed-job stream between the fax printer's filter and its backend,
// in the tag grammar of the fax TIFF library's job converter:
//
//   stream   := document+
//   document := "<sf>" setting* page+ "<ef>"
//   page     := setting* "<sp>" line* "<ep>"
//   setting  := "<op>" | "<ol>" | "<a4>" | "<lt>" | "<lg>" | "<fr>" | "<nr>"
//   line     := "<sl" N ">" followed by N bytes, 0 <= N <= 216 (1-bit
//               pixels, most significant bit first, a set bit black)
//
// The filter writes one document: a 20-byte header ("<sf>", orientation,
// paper, resolution, "<sp>"), lines of 216 bytes, "<ep><sp>" between pages
// (with the settings that change in front of "<sp>") and "<ep><ef>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace bxprint {

inline constexpr int kLinePixels = 1728;
inline constexpr int kLineBytes = kLinePixels / 8;

enum class Paper { A4, Letter, Legal };

struct PageFormat {
    Paper paper = Paper::A4;
    bool fine = true;
    bool landscape = false;
    bool operator==(const PageFormat&) const = default;
};

// Lines of a page in the converter: A4 2287, Letter 2148, Legal 2733 at
// fine resolution, half of them at standard.
int pageLines(const PageFormat& format);

const char* paperTag(Paper paper);
// "<sf>" + orientation + paper + resolution + "<sp>": exactly 20 bytes.
std::string documentHeader(const PageFormat& format);
// "<ep>", the tags of `next` that differ from `previous`, "<sp>".
std::string pageBreak(const PageFormat& previous, const PageFormat& next);
// "<sl216>" + the line.
std::string lineRecord(const std::uint8_t* line);
inline constexpr const char* kDocumentEnd = "<ep><ef>";

// Checks a stream as it arrives and passes it on with the documents joined
// into one: the "<ef>" of every document but the last and the "<sf>" of
// every document but the first are left out, so the output has one header
// and one end. A stream that breaks the grammar is refused at the first
// byte that does.
class StreamJoiner {
public:
    using Sink = std::function<bool(const void* data, std::size_t size)>;
    explicit StreamJoiner(Sink sink) : sink_(std::move(sink)) {}

    // False once the stream is invalid or the sink failed (error() says why).
    bool feed(const void* data, std::size_t size);
    // The end of the input: false unless the stream ended after a
    // document's "<ef>" with at least one page.
    bool finish();

    const std::string& error() const { return error_; }
    int pages() const { return pages_; }
    int documents() const { return documents_; }

private:
    enum class State { DocStart, Settings, InPage, LineData, AfterDoc, Failed };
    bool fail(const std::string& why);
    bool emit(const void* data, std::size_t size);
    bool tag(const std::string& name);

    Sink sink_;
    State state_ = State::DocStart;
    bool inTag_ = false;
    std::string tagText_;
    std::size_t lineLeft_ = 0;
    int pages_ = 0;
    int docPages_ = 0;
    int documents_ = 0;
    std::uint64_t offset_ = 0;
    std::string error_;
};

}  // namespace bxprint
