// The annotation-file commands over a session that draws onto no view.
#include "ano_commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "font.h"
#include "render_objects.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "w32/text.h"
#include "w32/userfile.h"

namespace bxannotate {

namespace {

// A white-out record is told apart by colour alone: the mask drops the top byte, so 0xFF000000
// still gives "blackout" and 0x00FFFFFF gives "whiteout". A note with a non-zero field number is
// listed as a field.
const char* typeName(const _ann_base_record_struct& b) {
  switch (b.type) {
    case ANN_TYPE_RECT: return "rect";
    case ANN_TYPE_HILITE: return "highlight";
    case ANN_TYPE_WHITEOUT: return (b.colour & 0xFFFFFF) == 0 ? "blackout" : "whiteout";
    case ANN_TYPE_CIRCLE: return "circle";
    case ANN_TYPE_ARROW: return "arrow";
    case ANN_TYPE_POSTIT: return b.field.number ? "field" : "note";
    case ANN_TYPE_BITMAP: return "stamp";
    default: return "unknown";
  }
}

// A note's text (bytes of the notes' code page) on one line in UTF-8: line
// breaks as \n.
std::string oneLine(const std::string& bytes) {
  // Converted before the scan, because in UTF-8 no byte of a multi-byte character can equal '\n'
  // or '\r'.
  const std::string text = w32::text::utf16ToUtf8(w32::text::toWide(bytes, vad32an::gdi::noteCodePage()));
  std::string out;
  for (char c : text) {
    // A carriage return is dropped, so "a\r\nb" and "a\nb" print alike.
    if (c == '\n') out += "\\n";
    else if (c != '\r') out += c;
  }
  return out;
}

}  // namespace

// The page size is known only once the file is open, so the session starts on a 1 x 1 image at 100
// and gets its real geometry at the end. Once opened_ is set, an early return leaves ok() true
// with the 1 x 1 geometry still in place.
FileSession::FileSession(const std::string& file) {
  _ann_env_struct env{};
  env.hBitmap = 1;
  env.clientWidth = env.clientHeight = env.imageWidth = env.imageHeight = 1;
  env.scaledWidth = env.scaledHeight = 1;
  env.scale = env.aspect = 100;
  s_ = an_AnnotationInit(&env);
  if (s_ < 0) return;
  uint16_t temp = 0;
  code_ = an_AnnotationOpen(s_, 0, file.c_str(), 0, &temp);
  if (code_ != 0) return;
  opened_ = true;
  std::error_code ec;
  file_ = std::filesystem::absolute(file, ec).lexically_normal().string();
  if (an_IsTempFile(s_) == 1) {
    // The name is copied out before its block is freed. copy_ stays empty when there is no
    // temporary copy, and shown() then changes nothing.
    if (const uint32_t block = an_GetAnnotationFileName(s_)) {
      const uint8_t* text = an_LockBlock(block);
      copy_ = text ? reinterpret_cast<const char*>(text) : "";
      an_FreePropertyList(block);
    }
  }
  std::string ref;
  int page = 0;
  if (!baseOf(0, ref, page)) return;
  const int16_t image = qq_OpenFile(ref.c_str());
  if (image < 0) return;
  qq_SetPage(image, int16_t(page));
  // Image, client and scaled sizes are all the page's own pixels, so the objects' view is one to
  // one.
  env.imageWidth = env.clientWidth = env.scaledWidth = int16_t(qq_GetTrueImgWidth(image));
  env.imageHeight = env.clientHeight = env.scaledHeight = int16_t(qq_GetTrueImgHeight(image));
  env.resolution = int16_t(qq_GetHzDPI(image));
  qq_CloseFile(image);
  an_UpdateAnnotationEnv(s_, 0, &env);
}

// A session whose open failed has nothing to close but is still shut down.
FileSession::~FileSession() {
  if (s_ < 0) return;
  if (opened_) an_AnnotationClose(s_);
  an_AnnotationShutdown(s_, 0);
}

int FileSession::pages() const {
  const int16_t n = ok() ? an_NumberOfPages(s_) : 0;
  return n > 0 ? n : 0;
}

// The text is copied into ref before the block is freed. Without a block, ref and page keep their
// old values; with an empty name they are overwritten, yet the result is false. The page number
// counts from 0.
bool FileSession::baseOf(int page0, std::string& ref, int& page) const {
  uint16_t number = 0;
  const uint32_t block = an_GetBasePage(s_, int16_t(page0), &number);
  if (!block) return false;
  const uint8_t* text = an_LockBlock(block);
  ref = text ? reinterpret_cast<const char*>(text) : "";
  an_FreePropertyList(block);
  page = number;
  return !ref.empty();
}

std::string FileSession::shown(const std::string& reference) const {
  // The copy's path must end the reference or be followed by ';'. With copy_ "/tmp/a", "/tmp/a;3"
  // becomes file_ + ";3", while "/tmp/ab;3" comes back as it is.
  if (copy_.empty() || reference.compare(0, copy_.size(), copy_) != 0 ||
      (reference.size() > copy_.size() && reference[copy_.size()] != ';'))
    return reference;
  return file_ + reference.substr(copy_.size());
}

int saveAnnotationFile(const std::string& in, const std::string& out, const std::string& script, uint16_t flags) {
  FileSession f(in);
  if (!f.ok()) {
    std::fprintf(stderr, "bxannotate: cannot open %s (%d)\n", in.c_str(), f.code());
    return 1;
  }
  // The script is added to the open session before the save, so a script that fails leaves the
  // output unwritten.
  if (!script.empty() && !addScript(f.session(), 0, script, 0, f.pages())) return 1;
  if (const int16_t r = an_AnnotationSave(f.session(), 0, out.c_str(), flags); r != 0) {
    const char* why = r == -11   ? ": a page holds more than 65,535 objects"
                      : r == -23 ? ": it is one of the document's own images (a base page or a stamp)"
                      : r == -24 ? ": an object lies on a page the document does not have"
                      : r == -1  ? ": it can only be read"
                                 : "";
    // Otherwise which file or folder could not be written, and why.
    const std::string written = w32::userfile::lastFailure();
    // A reason known from the code comes first; the recorded file failure is used only when there
    // is none.
    if (!*why && !written.empty()) std::fprintf(stderr, "bxannotate: %s (%d)\n", written.c_str(), r);
    else std::fprintf(stderr, "bxannotate: cannot save %s%s (%d)\n", out.c_str(), why, r);
    return 1;
  }
  return 0;
}

int listAnnotationFile(const std::string& file) {
  FileSession f(file);
  if (!f.ok()) {
    std::fprintf(stderr, "bxannotate: cannot open %s (%d)\n", file.c_str(), f.code());
    return 1;
  }
  const int16_t s = f.session();
  _ann_base_record_struct b{};
  // A zero handle ends the walk, and each step refills b.
  for (uint32_t h = an_GetFirstBase(s, &b); h; h = an_GetNextBase(s, &b)) {
    std::printf("%d %s %d %d %d %d", b.page + 1, typeName(b), b.left, b.top, b.right, b.bottom);
    if (b.type == ANN_TYPE_POSTIT) {
      std::vector<char> text(30001);  // the longest text and its NUL
      const int16_t n = an_GetPostStringProperty(s, h, text.data(), int16_t(text.size()));
      std::printf(" %s", oneLine(std::string(text.data(), n > 0 ? size_t(n) : 0)).c_str());
    } else if (b.type == ANN_TYPE_BITMAP) {
      _ann_bmp_record_struct r{};
      // The length is bounded by the array, so a reference filling it without a NUL is not read
      // past its end.
      if (an_GetBmpObj(s, h, &r) == 0)
        std::printf(" %s", f.shown(std::string(r.reference, strnlen(r.reference, sizeof r.reference))).c_str());
    }
    std::printf("\n");
  }
  return 0;
}

}  // namespace bxannotate
