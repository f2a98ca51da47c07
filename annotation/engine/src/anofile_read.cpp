// Opening an annotation file (or an image) into a session: the page chain,
// each page's base image and its objects. Every read is bounded by the
// file: a chain that loops or leaves the file, and counts or lengths that
// do not fit their records, end the read with -3. Each image the file
// refers to is found and opened once a read (its directory read once), not
// once a page or stamp.
#include <ulvimaging/imaging.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <w32/error.h>

#include "anofile.h"
#include "records.h"
#include "stamp.h"

namespace vad32an::ano {

using namespace w32;

namespace {

// The module text with the name in place of its "%s".
std::string withName(int textId, const std::string& name) {
  std::string t = moduleText(textId);
  const size_t at = t.find("%s");
  if (at != std::string::npos) t.replace(at, 2, name);
  return t;
}

// A message for the user: in a box of the view layer, else on standard error.
void tell(const std::string& text) {
  if (ViewHost* view = viewHost()) view->messageBox(text, moduleText(101));
  else std::fprintf(stderr, "vad32an: %s: %s\n", moduleText(101).c_str(), text.c_str());
}

int16_t addFailure(Session& s) {
  return (s.lastError == ERR_NOT_EDITING || s.lastError == ERR_MISMATCH) ? ANO_NO_RECORD : ANO_MEMORY;
}

}  // namespace

// A note of kind 5 in the place of an image that cannot be found.
uint32_t addPlaceholderNote(Session& s, int16_t idx, uint32_t dc, uint16_t page, const WinRect& r,
                            const std::string& text) {
  _ann_base_record_struct base{};
  base.type = ANN_TYPE_POSTIT;
  base.page = page;
  base.left = r.left;
  base.top = r.top;
  base.right = r.right;
  base.bottom = r.bottom;
  base.opaque = 1;
  std::vector<uint8_t> rec;
  if (!getNoteDefaultRecord(s, rec) || rec.size() < kNoteExchangeSize) return 0;
  rec.resize(kNoteExchangeSize);
  const std::string t = text.substr(0, kMaxNoteText);
  put16(rec.data() + 0, uint16_t(108 + t.size()));
  put32(rec.data() + 72, 0x000000FF);  // blue text
  put32(rec.data() + 76, 0x00FFFFFF);  // on white
  put16(rec.data() + 84, 0);
  put16(rec.data() + 86, uint16_t(t.size()));
  put32(rec.data() + 88, 5);
  std::memset(rec.data() + 92, 0, 12);
  rec.insert(rec.end(), t.begin(), t.end());
  rec.push_back(0);
  const uint32_t h = addNoteRecord(s, idx, dc, base, rec.data(), rec.size());
  // The note stands in the stored object's place: it keeps that rectangle
  // (not the one its text would grow to), so a save writes it back unchanged.
  if (AnnObject* o = objects().get(h); o && !(o->rect == r)) {
    o->rect = r;
    o->winRect = imageToWindowRect(s, r);
    o->cacheValid = o->winRectValid = 0;
  }
  return h;
}

namespace {

// The images one read opens, by the kit's reference, and where the names a
// file stores were found. Each image is opened once a read, whatever the
// order of the pages that name it: its page count and the size of each of
// its pages are kept and the kit's handle (few, and shared with the layers
// above) is closed at once.
class OpenedImages {
public:
  struct Pages {
    int16_t opened = 0;  // the page the reference opens at
    std::vector<std::pair<uint16_t, uint16_t>> sizes;  // width, height of each page
  };

  // The pages of a kit reference; null when it cannot be opened or has no
  // pages.
  const Pages* image(const std::string& kitRef) {
    auto it = images_.find(kitRef);
    if (it != images_.end()) return it->second.sizes.empty() ? nullptr : &it->second;
    Pages& p = images_[kitRef];
    const int16_t image = qq_OpenFile(kitRef.c_str());
    if (image < 0) return nullptr;
    // qq_SetPage answers the page it leaves.
    const int16_t opened = qq_SetPage(image, 0);
    const int16_t count = qq_GetNumberOfPages(image);
    if (opened >= 0 && count > 0) {
      p.opened = opened;
      p.sizes.reserve(size_t(count));
      for (int16_t i = 0; i < count; ++i) {
        if (qq_SetPage(image, i) < 0) break;
        p.sizes.emplace_back(uint16_t(qq_GetTrueImgWidth(image)), uint16_t(qq_GetTrueImgHeight(image)));
      }
    }
    qq_CloseFile(image);
    if (p.sizes.empty()) return nullptr;
    return &p;
  }

  // findReferencedFile, asked once a name.
  const std::string& found(const std::string& stored, const std::string& anoPath) {
    auto it = found_.find(stored);
    if (it == found_.end()) it = found_.emplace(stored, findReferencedFile(stored, anoPath)).first;
    return it->second;
  }

  // The size of a whole file, read once a name.
  uint64_t size(const std::string& name) {
    auto it = sizes_.find(name);
    if (it == sizes_.end()) {
      // Without a share mode, as the kit reads the image.
      struct stat st {};
      it = sizes_.emplace(name, ::stat(name.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0).first;
    }
    return it->second;
  }

private:
  std::map<std::string, Pages> images_;
  std::map<std::string, std::string> found_;
  std::map<std::string, uint64_t> sizes_;
};

int16_t readShape(const File& f, uint64_t at, Session& s, int16_t idx, uint32_t dc,
                  const _ann_base_record_struct& base, uint32_t rop) {
  uint8_t r[kShapeRecordSize];
  if (int16_t rc = f.readAt(at, r, sizeof r)) return rc;
  if (get16(r) != kShapeRecordSize) return ANO_SHORT;
  uint8_t rec[32] = {};
  put16(rec, 32);
  uint32_t h = 0;
  if (base.type == ANN_TYPE_ARROW) {
    put16(rec + 2, get16(r + 8));
    put16(rec + 4, get16(r + 10));
    put16(rec + 6, get16(r + 12));
    put32(rec + 12, rop);
    put32(rec + 16, get32(r + 14));
    h = an_AddArowObj(idx, dc, &base, reinterpret_cast<const _ann_arow_record_struct*>(rec));
  } else {
    put16(rec + 2, get16(r + 2));
    put16(rec + 4, get16(r + 16));
    put32(rec + 8, get32(r + 8));
    put32(rec + 12, rop);
    put32(rec + 16, get32(r + 12));
    if (base.type == ANN_TYPE_CIRCLE)
      h = an_AddCircObj(idx, dc, &base, reinterpret_cast<const _ann_circ_record_struct*>(rec));
    else
      h = an_AddRectObj(idx, dc, &base, reinterpret_cast<const _ann_rect_record_struct*>(rec));
  }
  return h ? ANO_OK : addFailure(s);
}

// A text longer than a note holds is read cut to its first 30,000 bytes
// (the file's other objects would be lost otherwise) and counted in `cut`.
int16_t readNote(const File& f, uint64_t at, Session& s, int16_t idx, uint32_t dc,
                 const _ann_base_record_struct& base, uint32_t rop, uint32_t& cut) {
  uint8_t r[kNoteRecordSize];
  if (int16_t rc = f.readAt(at, r, sizeof r)) return rc;
  const uint16_t stored = get16(r + 2);  // text length + 1
  // The record's size is a 16-bit sum as well.
  if (stored < 1 || get16(r) != uint16_t(kNoteRecordSize + stored)) return ANO_SHORT;
  std::vector<uint8_t> text(stored);
  if (int16_t rc = f.readAt(at + kNoteRecordSize, text.data(), stored)) return rc;
  size_t length = strnlen(reinterpret_cast<const char*>(text.data()), stored - 1u);
  if (length > kMaxNoteText) {
    length = kMaxNoteText;
    ++cut;
  }
  std::vector<uint8_t> rec(kNoteExchangeSize, 0);
  uint8_t* p = rec.data();
  put16(p + 0, uint16_t(108 + length));
  put16(p + 4, get16(r + 46));
  put16(p + 6, get16(r + 48));
  put16(p + 8, r[50]);
  // LOGFONT at +12: lfHeight holds the point size, lfWeight, italic,
  // underline and the face; the rest 0.
  put32(p + 12, get16(r + 44));
  put32(p + 28, r[51] ? 700 : 400);
  p[32] = r[52];
  p[33] = r[53];
  std::memcpy(p + 40, r + 4, 32);
  p[71] = 0;
  put32(p + 72, get32(r + 56));
  put32(p + 76, get32(r + 60));
  put32(p + 80, rop);
  put16(p + 84, get16(r + 54));
  put16(p + 86, uint16_t(length));
  put32(p + 88, get32(r + 64));
  rec.insert(rec.end(), text.begin(), text.begin() + length);
  rec.push_back(0);
  return addNoteRecord(s, idx, dc, base, rec.data(), rec.size()) ? ANO_OK : addFailure(s);
}

int16_t readStamp(const File& f, uint64_t at, Session& s, int16_t idx, uint32_t dc, FileRecord& file,
                  OpenedImages& images, _ann_base_record_struct base, uint32_t rop) {
  uint8_t r[kStampRecordSize];
  if (int16_t rc = f.readAt(at, r, sizeof r)) return rc;
  if (get16(r) != kStampRecordSize) return ANO_SHORT;
  if (get16(r + 2) != 1) return ANO_UNKNOWN;
  std::string stored;
  if (!fieldText(r + 4, kPathField, stored)) return ANO_SHORT;
  uint32_t offset = get32(r + 260), length = get32(r + 264);
  uint16_t width = get16(r + 348), height = get16(r + 350);
  std::string name;
  std::string kitRef;
  const bool blank = !stored.empty() && stored[0] == '&';
  if (stored == "*") {
    name = file.path;
    kitRef = name + ";" + std::to_string(offset) + ";" + std::to_string(length);
  } else if (blank) {
    // A blank page is made by the kit from its "&WxHx..." text: no file to look for.
    name = kitRef = stored;
    offset = length = 0;
  } else {
    name = images.found(stored, file.path);
    if (name.empty()) {
      const WinRect rect{base.left, base.top, base.right, base.bottom};
      return addPlaceholderNote(s, idx, dc, base.page, rect, withName(205, stored)) ? ANO_OK : addFailure(s);
    }
    kitRef = length ? name + ";" + std::to_string(offset) + ";" + std::to_string(length) : name;
  }
  const OpenedImages::Pages* image = images.image(kitRef);
  if (!image) return ANO_IMAGE_MISSING;
  if (width == 0 && height == 0) {
    const auto size = image->sizes[std::min<size_t>(size_t(image->opened), image->sizes.size() - 1)];
    width = size.first;
    height = size.second;
  }
  if (length == 0 && stored != "*" && !blank) {
    offset = 0;
    length = uint32_t(images.size(name));
  }
  uint8_t rec[kBmpRecordSize] = {};
  put16(rec + 0, kBmpRecordSize);
  put16(rec + 2, height);
  put16(rec + 4, width);
  put16(rec + 6, get16(r + 354));
  put16(rec + 8, get16(r + 352));
  // A blank page's spec takes no offset and length after it.
  const std::string ref = blank ? name : name + ";" + std::to_string(offset) + ";" + std::to_string(length);
  if (!putField(rec + 12, kPathField, ref)) return ANO_MEMORY;
  put32(rec + 268, rop);
  std::memcpy(rec + 272, r + 268, 80);
  if (get16(r + 352) == 2 && base.top == base.bottom && width != 0)
    base.bottom = base.top + (base.right - base.left) * height / width;
  const uint32_t h = stampAddObj(idx, dc, &base, reinterpret_cast<const _ann_bmp_record_struct*>(rec));
  return h ? ANO_OK : addFailure(s);
}

int16_t readObject(const File& f, uint64_t& at, Session& s, int16_t idx, uint32_t dc, FileRecord& file,
                   OpenedImages& images, uint16_t page) {
  uint8_t h[kObjectHeaderSize];
  if (int16_t rc = f.readAt(at, h, sizeof h)) return rc;
  if (get16(h + 2) != kObjectHeaderSize) return ANO_SHORT;
  _ann_base_record_struct base{};
  base.type = get16(h);
  base.page = page;
  std::memcpy(base.field.name, h + 4, 32);
  base.field.number = get16(h + 36);
  base.field.kind = get16(h + 38);
  base.left = int16_t(get16(h + 40));
  base.top = int16_t(get16(h + 42));
  base.right = int16_t(get16(h + 44));
  base.bottom = int16_t(get16(h + 46));
  base.colour = get32(h + 48);
  base.opaque = get16(h + 52);
  base.viewMode = get16(h + 54);
  const uint32_t rop = get32(h + 56);
  const uint64_t body = at + kObjectHeaderSize;
  switch (base.type) {
    case ANN_TYPE_RECT:
    case ANN_TYPE_HILITE:
    case ANN_TYPE_WHITEOUT:
    case ANN_TYPE_CIRCLE:
    case ANN_TYPE_ARROW:
      at = body + kShapeRecordSize;
      return readShape(f, body, s, idx, dc, base, rop);
    case ANN_TYPE_POSTIT: {
      uint8_t two[4];
      if (int16_t rc = f.readAt(body, two, sizeof two)) return rc;
      at = body + kNoteRecordSize + get16(two + 2);
      return readNote(f, body, s, idx, dc, base, rop, file.notesCut);
    }
    case ANN_TYPE_BITMAP:
      at = body + kStampRecordSize;
      return readStamp(f, body, s, idx, dc, file, images, base, rop);
    default: return ANO_UNKNOWN;
  }
}

// Resolves a page's base image and takes its size.
int16_t resolveBase(Session& s, int16_t idx, uint32_t dc, FileRecord& file, OpenedImages& images, BasePage& bp,
                    uint16_t page) {
  std::string kitRef;
  if (bp.reference == "*") {
    file.linkType = 2;
    kitRef = file.path + ";" + std::to_string(bp.offset) + ";" + std::to_string(bp.length);
  } else {
    file.linkType = 1;
    kitRef = bp.reference;
    if (bp.reference.empty() || bp.reference[0] != '&') {
      const std::string found = images.found(bp.reference, file.path);
      if (!found.empty()) {
        bp.reference = kitRef = found;
      } else {
        // The page keeps its reference, so that a save does not lose it;
        // it shows as a blank page with a note saying what is missing.
        const uint32_t note = addPlaceholderNote(s, idx, dc, page, {0, 0, 1728, 100}, withName(207, bp.reference));
        if (note) {
          file.basePlaceholders.push_back(note);
          bp.shown = kitRef = kMissingBase;
        }
      }
    }
  }
  const OpenedImages::Pages* image = images.image(kitRef);
  if (!image) return ANO_IMAGE_MISSING;
  // Page 0 is the page the reference opens at; another page must be there.
  const size_t want = kitRef[0] == '&' || bp.basePage == 0 ? size_t(image->opened) : bp.basePage;
  if (want >= image->sizes.size()) return ANO_IMAGE_MISSING;
  bp.width = image->sizes[want].first;
  bp.height = image->sizes[want].second;
  return ANO_OK;
}

}  // namespace

int16_t readPages(Session& s, int16_t idx, uint32_t dc, FileRecord& file) {
  const File& f = file.file;
  uint8_t header[kHeaderSize];
  if (int16_t rc = f.readAt(0, header, sizeof header)) return rc;
  const uint64_t size = f.size();
  std::set<uint64_t> seen;
  OpenedImages images;
  uint64_t offset = get32(header + 68);
  uint16_t index = 0;
  while (offset) {
    if (offset < kHeaderSize || offset + kPageRecordSize > size || !seen.insert(offset).second) return ANO_SHORT;
    uint8_t p[kPageRecordSize];
    if (int16_t rc = f.readAt(offset, p, sizeof p)) return rc;
    BasePage bp;
    if (!fieldText(p + 6, kPathField, bp.reference)) return ANO_SHORT;
    bp.basePage = get16(p + 262);
    bp.offset = get32(p + 264);
    bp.length = get32(p + 268);
    if (int16_t rc = resolveBase(s, idx, dc, file, images, bp, index)) return rc;
    file.pages.push_back(bp);
    s.filePages = int32_t(file.pages.size());
    const uint16_t count = get16(p + 272);
    uint64_t at = offset + kPageRecordSize;
    for (uint16_t i = 0; i < count; ++i) {
      if (at >= size) return ANO_SHORT;
      if (int16_t rc = readObject(f, at, s, idx, dc, file, images, index)) return rc;
    }
    offset = get32(p);
    if (++index == 0) return ANO_SHORT;  // more pages than the index holds
  }
  return ANO_OK;
}

namespace {

// Whether a file that opens without a share mode is there and is no
// annotation file.
bool isImageFile(const std::string& path) {
  const int fd = files::openForReading(path);
  if (fd < 0) return false;
  uint8_t header[32];
  const bool read = ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
  ::close(fd);
  return !read || !hasSignature(header);
}

void clearDirty(Session& s) {
  s.dirty.clear();
  s.hasDirty = false;
}

// An image (or a blank page) opened as a session's pages.
int16_t openImage(FileRecord& rec, const std::string& name) {
  const int16_t image = qq_OpenFile(name.c_str());
  if (image < 0) return ANO_NO_IMAGE;
  const int16_t pages = qq_GetNumberOfPages(image);
  if (pages <= 0) {
    qq_CloseFile(image);
    return ANO_NO_IMAGE;
  }
  for (int16_t p = 0; p < pages; ++p) {
    BasePage bp;
    bp.reference = name;
    bp.basePage = uint16_t(p);
    if (qq_SetPage(image, p) >= 0 || p == 0) {
      bp.width = uint16_t(qq_GetTrueImgWidth(image));
      bp.height = uint16_t(qq_GetTrueImgHeight(image));
    }
    rec.pages.push_back(bp);
  }
  qq_CloseFile(image);
  return ANO_OK;
}

}  // namespace

int16_t openAnnotation(int16_t idx, uint32_t dc, const char* name, uint16_t* tempFlag) {
  Session* sp = validSession(idx);
  if (!sp) return ANO_NO_RECORD;
  Session& s = *sp;
  if (!name) return ANO_CANNOT_OPEN;
  std::string path = name;
  if (path.empty() || path[0] != '&') {
    char full[kPathField];
    const DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return ANO_MEMORY;
    path = full;
  }
  FileRecord rec;
  rec.session = idx;
  // An image that another program's reader holds (the fax library shares
  // nothing) is read by the kit all the same; only an annotation file
  // needs the engine's own handle.
  bool heldImage = false;
  if (path[0] != '&') {
    rec.file = openReadWrite(path);
    heldImage = !rec.file.valid() && GetLastError() == ERROR_SHARING_VIOLATION && isImageFile(path);
    if (!rec.file.valid() && !heldImage) {
      bool copied = false, attempted = false;
      if (readable(path)) {
        attempted = true;
        char folder[kPathField], temp[kPathField];
        const DWORD n = GetTempPathA(sizeof folder, folder);
        if (n > 0 && n < sizeof folder && GetTempFileNameA(folder, "ano", 0, temp) != 0) {
          if (CopyFileA(path.c_str(), temp, FALSE)) {
            SetFileAttributesA(temp, FILE_ATTRIBUTE_NORMAL);
            rec.file = File(CreateFileA(temp, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
            copied = rec.file.valid();
          }
          if (!copied) DeleteFileA(temp);
          else {
            rec.temp = 1;
            path = temp;
          }
        }
      }
      if (!copied) {
        clearDirty(s);
        if (attempted) return ANO_NO_COPY;
        return readable(path) ? ANO_READ_ONLY : ANO_CANNOT_OPEN;
      }
    }
  }
  clearDirty(s);
  rec.path = path;
  // Reopening a session's file replaces its former record.
  for (auto it = fileRecords().begin(); it != fileRecords().end();) {
    if (it->session != idx) {
      ++it;
      continue;
    }
    it->file.close();
    if (it->temp) DeleteFileA(it->path.c_str());
    it = fileRecords().erase(it);
  }
  uint8_t header[kHeaderSize];
  const bool isAno = rec.file.valid() && rec.file.readAt(0, header, sizeof header) == ANO_OK && hasSignature(header);
  int16_t rc = ANO_OK;
  if (isAno) {
    s.filePages = 0;
    rc = readPages(s, idx, dc, rec);
    if (rc != ANO_OK) {
      rec.file.close();
      if (rec.temp) DeleteFileA(rec.path.c_str());
      clearDirty(s);
      return rc;
    }
  } else {
    if (tempFlag) *tempFlag = rec.temp;
    rec.temp = 0;
    rec.path.clear();
    rec.file.close();
    rec.linkType = 0;
    rc = openImage(rec, path);
    if (rc != ANO_OK) {
      clearDirty(s);
      return rc;
    }
    s.filePages = int32_t(rec.pages.size());
  }
  clearDirty(s);
  if (rec.notesCut) tell(withName(208, rec.path));
  rec.notesCut = 0;
  fileRecords().push_back(std::move(rec));
  return ANO_OK;
}

}  // namespace vad32an::ano
