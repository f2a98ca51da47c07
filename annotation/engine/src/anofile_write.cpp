// Saving a session into an annotation file: the image list, the storage
// plan, side files, compaction, embedding, and the page section. The bytes
// are built in the work file of a w32::userfile::Target (a save in place
// starting from the file's present bytes, whose unused images stay until
// they are squeezed out; a save to another name from nothing), which then
// puts it in place by what the target is (a link's file, every name of a
// hard-linked file, a device written into), as it does the side files taken
// out of it: a failed save leaves the old file whole and makes nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <strings.h>

#include <w32/error.h>
#include <w32/userfile.h>

#include "anofile.h"
#include "stamp.h"

namespace vad32an::ano {

using namespace w32;

namespace {

enum : uint16_t { STORE_NONE = 0, STORE_EMBEDDED = 1, STORE_LINKED = 2, STORE_TEMP = 3 };

struct Entry {
  bool base = false;
  uint16_t basePage = 0;
  uint32_t recordOffset = 0;  // 0: none
  uint32_t byteOffset = 0;
  uint32_t newOffset = 0;
  std::string source;  // "*", "dead space" or a file name
  uint32_t mtime = 0;
  std::string target;
  uint32_t length = 0;
  uint16_t refs = 0;
  uint16_t current = 0;
  uint16_t wanted = 0;
  uint16_t planned = 0;  // current storage as planned, before the writes
};

struct ImageList {
  std::vector<Entry> entries;
  uint32_t lastChainRecord = 0;
};

const char kDead[] = "dead space";

void fromUnix(uint32_t t, FILETIME& ft) {
  const uint64_t v = (uint64_t(t) + 11644473600ull) * 10000000ull;
  ft.dwLowDateTime = DWORD(v);
  ft.dwHighDateTime = DWORD(v >> 32);
}

uint32_t modificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtime < 0) return 0;
  return uint32_t(st.st_mtime);
}

// The stem a side file is named after: the stored original name's base name
// without its extension, used only when it is a plain name.
std::string sideStem(const std::string& original) {
  if (original.empty() || original[0] == '*') return {};
  std::string stem = original;
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) stem.resize(dot);
  if (stem.empty() || stem == "." || stem == ".." || stem.find("..") != std::string::npos) return {};
  for (unsigned char c : stem)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return {};
  return stem;
}

Entry* findSource(ImageList& list, const std::string& source, uint32_t offset) {
  for (Entry& e : list.entries)
    if (e.source == source && e.byteOffset == offset) return &e;
  return nullptr;
}

// The stamp's name, offset and length; "*" for the annotation file's own bytes.
void stampSource(const FileRecord& rec, const BitmapRecord& b, std::string& name, uint32_t& offset,
                 uint32_t& length) {
  splitEmbeddedReference(b.reference, name, offset, length);
  if (!rec.path.empty() && strcasecmp(name.c_str(), rec.path.c_str()) == 0) name = "*";
}

// The image list entry of a page's base image. An embedded base matches the
// file's image record at its offset whatever the save has made of it since
// (extracted into a side file, the entry then counts as linked).
Entry* baseEntry(ImageList& list, const BasePage& bp) {
  for (Entry& e : list.entries) {
    if (bp.reference == "*") {
      if (e.source == "*" && e.byteOffset == bp.offset) return &e;
    } else if (e.source == bp.reference) {
      return &e;
    }
  }
  return nullptr;
}

template <typename F>
void forEachObject(const Session& s, F f) {
  for (uint32_t h = s.list; h;) {
    AnnObject* o = objects().get(h);
    if (!o) break;
    f(h, *o);
    h = o->next;
  }
}

int16_t buildImageList(const Session& s, const FileRecord& rec, ImageList& list) {
  if (rec.file.valid()) {
    uint8_t header[kHeaderSize];
    if (rec.file.readAt(0, header, sizeof header)) return ANO_IO;
    const uint64_t size = rec.file.size();
    std::set<uint32_t> seen;
    for (uint32_t at = get32(header + 64); at;) {
      if (at < kHeaderSize || uint64_t(at) + kImageRecordSize > size || !seen.insert(at).second) return ANO_IO;
      uint8_t r[kImageRecordSize];
      if (rec.file.readAt(at, r, sizeof r)) return ANO_IO;
      Entry e;
      e.recordOffset = at;
      e.byteOffset = at + kImageRecordSize;
      e.newOffset = e.byteOffset;
      e.source = "*";
      e.target.assign(reinterpret_cast<const char*>(r + 4), strnlen(reinterpret_cast<const char*>(r + 4), kOriginalNameField));
      e.length = get32(r + 132);
      e.mtime = get32(r + 136);
      e.current = STORE_EMBEDDED;
      if (uint64_t(e.byteOffset) + e.length > size) return ANO_IO;
      list.entries.push_back(e);
      list.lastChainRecord = at;
      at = get32(r);
    }
    std::sort(list.entries.begin(), list.entries.end(),
              [](const Entry& a, const Entry& b) { return a.byteOffset < b.byteOffset; });
    std::vector<Entry> withGaps;
    for (size_t i = 0; i < list.entries.size(); ++i) {
      withGaps.push_back(list.entries[i]);
      if (i + 1 < list.entries.size()) {
        const uint64_t end = uint64_t(list.entries[i].byteOffset) + list.entries[i].length;
        const uint32_t next = list.entries[i + 1].recordOffset;
        if (end < next) {
          Entry d;
          d.source = kDead;
          d.byteOffset = d.newOffset = uint32_t(end);
          d.length = uint32_t(next - end);
          d.current = STORE_EMBEDDED;
          withGaps.push_back(d);
        }
      }
    }
    list.entries = std::move(withGaps);
  }
  forEachObject(s, [&](uint32_t, AnnObject& o) {
    if (o.objType != ANN_TYPE_BITMAP || !o.bmp) return;
    std::string name;
    uint32_t offset, length;
    stampSource(rec, *o.bmp, name, offset, length);
    if (Entry* e = findSource(list, name, offset)) {
      ++e->refs;
      return;
    }
    Entry e;
    e.refs = 1;
    e.source = name;
    e.byteOffset = e.newOffset = offset;
    e.length = length;
    if (name == "*") {
      e.current = STORE_EMBEDDED;
      e.recordOffset = offset >= kImageRecordSize ? offset - kImageRecordSize : 0;
    } else {
      e.current = o.bmp->tempImage ? STORE_TEMP : STORE_LINKED;
      e.target = name;
    }
    list.entries.push_back(e);
  });
  for (const BasePage& bp : rec.pages) {
    if (Entry* e = baseEntry(list, bp)) {
      ++e->refs;
      e->base = true;
      e->basePage = bp.basePage;
      continue;
    }
    Entry e;
    e.base = true;
    e.refs = 1;
    e.basePage = bp.basePage;
    e.source = bp.reference;
    e.byteOffset = e.newOffset = bp.offset;
    e.length = bp.length;
    if (bp.reference == "*") {
      e.current = STORE_EMBEDDED;
    } else {
      e.current = STORE_LINKED;
      e.target = bp.reference;
    }
    list.entries.push_back(e);
  }
  return ANO_OK;
}

bool planStorage(ImageList& list, uint16_t flags) {
  bool changed = false;
  for (Entry& e : list.entries) {
    if (e.refs == 0) {
      e.wanted = STORE_NONE;
    } else {
      e.wanted = e.current;
      const uint16_t link = e.base ? ANO_SAVE_LINK_BASE : ANO_SAVE_LINK_STAMPS;
      const uint16_t embed = e.base ? ANO_SAVE_EMBED_BASE : ANO_SAVE_EMBED_STAMPS;
      if (!e.base && e.current == STORE_TEMP) {
        e.current = STORE_LINKED;  // a stamp's temporary image is always embedded
        e.wanted = STORE_EMBEDDED;
        e.target = "*";
      } else if (flags & link) {
        e.wanted = STORE_LINKED;
      } else if (flags & embed) {
        e.wanted = STORE_EMBEDDED;
        e.target = "*";
      }
    }
    e.planned = e.current;
    if (e.wanted != e.current) changed = true;
  }
  return changed;
}

int deadSpacePercent(const ImageList& list) {
  uint64_t dead = 0, kept = 0;
  for (const Entry& e : list.entries) {
    if (e.wanted == STORE_NONE || (e.current == STORE_EMBEDDED && e.wanted == STORE_LINKED)) dead += e.length;
    if (e.wanted == STORE_EMBEDDED) kept += e.length;
  }
  return dead + kept == 0 ? 0 : int(dead * 100 / (dead + kept));
}

// A side file of a save: its Target, the name the image list gives it, and
// the files that may stand at that name in the Target's folder: the empty
// file that holds it, then the side file itself.
struct SideFile {
  std::unique_ptr<userfile::Target> target;
  std::string name;
  dev_t dev = 0;
  ino_t holder = 0, placed = 0;
  // Frees the name: only of the holder or the side file, through the folder.
  void remove() const {
    struct stat st {};
    const int dir = target->folderFd();
    const char* base = target->fileName().c_str();
    if (::fstatat(dir, base, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev &&
        (st.st_ino == holder || (placed && st.st_ino == placed)))
      ::unlinkat(dir, base, 0);
  }
};

// The files of one save besides the annotation file: side files taken out
// of it beside the file the save writes (a link's end), in that very folder
// (its descriptor), each a new file (the mode of the annotation file they
// come from, within the umask) written in its Target's work file while an
// empty file holds its name (taken exclusively) until the save ends. The
// names are freed again unless the save put the side files onto them. A save
// into a device or FIFO makes none: its images stay embedded.
struct SideFiles {
  std::string source;  // the annotation file the images come from
  bool allowed = true;
  int folderFd = -1;   // the folder of the file the save writes
  std::vector<SideFile> files;
  bool kept = false;
  ~SideFiles() {
    if (!kept)
      for (const SideFile& f : files) f.remove();
  }
};

bool sameFolder(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A side file for an embedded image: named with the first free counter, its
// bytes copied, its times set to the stored time. Not written, the image
// stays embedded.
int16_t extract(const File& old, Entry& e, const std::string& targetPath, SideFiles& sides) {
  const std::string prefix = folderOf(targetPath) + sideStem(e.target);
  const char* ext = e.base ? ".FAX" : ".STP";
  auto keep = [&] {
    e.wanted = STORE_EMBEDDED;
    return ANO_OK;
  };
  if (!sides.allowed || sides.folderFd < 0) return keep();
  for (uint32_t n = 0; n <= 0xFFFF; ++n) {
    char counter[8];
    std::snprintf(counter, sizeof counter, "%04X", n);
    const std::string base = sideStem(e.target) + counter + ext;
    const std::string name = prefix + counter + ext;
    if (name.size() + 1 > kPathField) return keep();
    struct stat there {};
    if (::fstatat(sides.folderFd, base.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) continue;
    // The Target while the name is free (a new file), then the name taken.
    // It must lead into the save's own folder, to that very name: a folder
    // exchanged or a link put there meanwhile leads elsewhere.
    userfile::Options options;
    options.source = sides.source;
    options.workLater = true;
    SideFile f;
    f.target = std::make_unique<userfile::Target>(name, options);
    f.name = name;
    if (!f.target->ok() || f.target->kind() != userfile::Kind::newfile ||
        f.target->fileName() != base || !sameFolder(f.target->folderFd(), sides.folderFd))
      return keep();  // not written: stays embedded
    const int holder = ::openat(f.target->folderFd(), base.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
    if (holder < 0) {
      if (errno == EEXIST) continue;
      return keep();  // not written: stays embedded
    }
    struct stat hs {};
    const bool held = ::fstat(holder, &hs) == 0;
    ::close(holder);
    f.dev = hs.st_dev;
    f.holder = hs.st_ino;
    if (!held || !f.target->makeWork()) {
      if (held) f.remove();
      return keep();
    }
    File side(CreateFileA(f.target->workPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    auto drop = [&] {
      side.close();
      f.remove();
    };
    struct stat ws {};
    if (::stat(f.target->workPath().c_str(), &ws) == 0) f.placed = ws.st_ino;
    if (!side.valid() || (e.length && copyBytes(old, e.byteOffset, side, 0, e.length) != ANO_OK)) {
      drop();
      return keep();
    }
    if (e.mtime) {
      FILETIME ft;
      fromUnix(e.mtime, ft);
      SetFileTime(side.handle(), nullptr, &ft, &ft);
    }
    if (!side.close()) {
      drop();
      return ANO_IO;
    }
    sides.files.push_back(std::move(f));
    e.newOffset = 0;
    e.target = name;
    e.current = STORE_LINKED;  // now in its own file
    return ANO_OK;
  }
  return ANO_IO;  // the counter went all the way round
}

// `squeezed` tells whether the old chain was left behind (compacted).
int16_t writeImageSection(const File& old, File& out, const std::string& targetPath, ImageList& list, bool changed,
                          bool compact, bool inPlace, SideFiles& sides, bool& squeezed) {
  squeezed = false;
  if (!changed && !compact) return ANO_OK;
  uint8_t header[kHeaderSize] = {};
  if (old.valid()) {
    if (old.readAt(0, header, sizeof header)) return ANO_IO;
  } else {
    std::memcpy(header, kSignature, sizeof kSignature);
  }
  const bool oldEmbeds = old.valid() && get32(header + 64) != 0;
  if (changed && oldEmbeds)
    for (Entry& e : list.entries)
      if (e.source == "*" && e.current == STORE_EMBEDDED && e.wanted == STORE_LINKED)
        if (int16_t rc = extract(old, e, targetPath, sides)) return rc;
  uint64_t pos = kHeaderSize;
  uint64_t lastWritten = 0;
  bool appendAfterOld = false;
  if (compact && oldEmbeds) {
    squeezed = true;
    for (Entry& e : list.entries) {
      if (e.current != STORE_EMBEDDED || e.wanted != STORE_EMBEDDED || e.source != "*") continue;
      if (inPlace && pos > e.recordOffset) return ANO_IO;  // bytes only move towards the start
      uint8_t r[kImageRecordSize];
      if (old.readAt(e.recordOffset, r, sizeof r)) return ANO_IO;
      put32(r, uint32_t(pos + kImageRecordSize + e.length));
      if (out.writeAt(pos, r, sizeof r)) return ANO_IO;
      if (e.length && copyBytes(old, e.byteOffset, out, pos + kImageRecordSize, e.length)) return ANO_IO;
      e.newOffset = uint32_t(pos + kImageRecordSize);
      lastWritten = pos;
      pos += kImageRecordSize + e.length;
    }
  } else if (oldEmbeds) {
    pos = get32(header + 68);
    appendAfterOld = true;
  }
  if (changed) {
    for (Entry& e : list.entries) {
      if (e.current != STORE_LINKED || e.wanted != STORE_EMBEDDED) continue;
      std::string path = e.source;
      std::replace(path.begin(), path.end(), '\\', '/');
      File src = openShared(path);
      if (!src.valid()) {
        // Cannot be read (a blank page has no bytes): stays linked where it is.
        e.wanted = STORE_LINKED;
        e.target = e.source;
        continue;
      }
      const uint64_t size = src.size();
      uint32_t from = 0, length = uint32_t(std::min<uint64_t>(size, 0xFFFFFFFEu));
      if (e.length && uint64_t(e.byteOffset) + e.length <= size) {
        from = e.byteOffset;
        length = e.length;
      }
      uint8_t r[kImageRecordSize] = {};
      std::string original = baseNameOf(e.source);
      if (original.size() > kOriginalNameField - 1) original.resize(kOriginalNameField - 1);
      std::memcpy(r + 4, original.data(), original.size());
      put32(r, uint32_t(pos + kImageRecordSize + length));
      put32(r + 132, length);
      put32(r + 136, modificationTime(path));
      if (appendAfterOld && list.lastChainRecord) {
        uint8_t next[4];
        put32(next, uint32_t(pos));
        if (out.writeAt(list.lastChainRecord, next, 4)) return ANO_IO;
        appendAfterOld = false;
      }
      if (out.writeAt(pos, r, sizeof r)) return ANO_IO;
      if (length && copyBytes(src, from, out, pos + kImageRecordSize, length)) return ANO_IO;
      e.newOffset = uint32_t(pos + kImageRecordSize);
      e.length = length;
      e.current = STORE_EMBEDDED;
      lastWritten = pos;
      pos += kImageRecordSize + length;
    }
  }
  if (lastWritten) {
    uint8_t zero[4] = {};
    if (out.writeAt(lastWritten, zero, 4)) return ANO_IO;
  }
  if (pos > 0xFFFFFFFFull) return ANO_IO;
  put32(header + 64, pos != kHeaderSize ? uint32_t(kHeaderSize) : 0);
  put32(header + 68, uint32_t(pos));
  return out.writeAt(0, header, sizeof header);
}

// ---- objects ------------------------------------------------------------------

void objectHeader(std::vector<uint8_t>& out, const AnnObject& o, uint16_t type, uint32_t colour, uint16_t opaque,
                  uint32_t rop) {
  uint8_t h[kObjectHeaderSize] = {};
  put16(h, type);
  put16(h + 2, kObjectHeaderSize);
  std::memcpy(h + 4, o.field.name, 32);
  put16(h + 36, o.field.number);
  put16(h + 38, o.field.kind);
  put16(h + 40, uint16_t(o.rect.left));
  put16(h + 42, uint16_t(o.rect.top));
  put16(h + 44, uint16_t(o.rect.right));
  put16(h + 46, uint16_t(o.rect.bottom));
  put32(h + 48, colour);
  put16(h + 52, opaque);
  put16(h + 54, o.viewMode);
  put32(h + 56, rop);
  out.insert(out.end(), h, h + sizeof h);
}

void stampRecord(std::vector<uint8_t>& out, const std::string& ref, uint32_t offset, uint32_t length,
                 const uint8_t* extra, uint16_t width, uint16_t height, uint16_t fit, int16_t rotation) {
  uint8_t r[kStampRecordSize] = {};
  put16(r, kStampRecordSize);
  put16(r + 2, 1);
  std::memcpy(r + 4, ref.data(), std::min(ref.size(), kPathField - 1));
  put32(r + 260, offset);
  put32(r + 264, length);
  if (extra) std::memcpy(r + 268, extra, 80);
  put16(r + 348, width);
  put16(r + 350, height);
  put16(r + 352, fit);
  put16(r + 354, uint16_t(rotation));
  out.insert(out.end(), r, r + sizeof r);
}

// Appends the object's bytes; 1 when the object is not written, else 0 or a code.
int16_t writeObject(Session& s, const FileRecord& rec, ImageList& list, uint32_t handle, const AnnObject& o,
                    std::vector<uint8_t>& out) {
  if (isRectFamily(o.objType) || o.objType == ANN_TYPE_CIRCLE || o.objType == ANN_TYPE_ARROW) {
    objectHeader(out, o, o.objType, o.colour, o.opaque, o.rec.dwRop);
    uint8_t r[kShapeRecordSize] = {};
    put16(r, kShapeRecordSize);
    put32(r + 4, o.colour);
    if (o.objType == ANN_TYPE_ARROW) {
      put16(r + 8, o.rec.headType);
      put16(r + 10, o.rec.width);
      put16(r + 12, uint16_t(o.rec.direction));
      put32(r + 14, o.rec.reservedWord);
    } else {
      put16(r + 2, o.rec.width);
      put32(r + 8, o.rec.fillColour);
      put32(r + 12, o.rec.reservedWord);
      put16(r + 16, o.rec.filled);
    }
    out.insert(out.end(), r, r + sizeof r);
    return ANO_OK;
  }
  if (o.objType == ANN_TYPE_BITMAP) {
    if (!o.bmp) return ANO_MEMORY;
    const BitmapRecord& b = *o.bmp;
    std::string name;
    uint32_t offset, length;
    stampSource(rec, b, name, offset, length);
    std::string ref = name;
    if (Entry* e = findSource(list, name, offset)) {
      ref = e->wanted == STORE_EMBEDDED ? "*" : e->target;
      offset = e->newOffset;
      length = e->length;
    }
    if (ref.size() + 1 > kPathField) return ANO_IO;  // refused, never cut
    objectHeader(out, o, ANN_TYPE_BITMAP, o.colour, o.opaque, b.dwRop);
    stampRecord(out, ref, offset, length, b.extra, b.srcWidth, b.srcHeight, b.fitMode, b.rotation);
    return ANO_OK;
  }
  if (o.objType == ANN_TYPE_POSTIT) {
    if (std::find(rec.basePlaceholders.begin(), rec.basePlaceholders.end(), handle) != rec.basePlaceholders.end())
      return 1;  // the base image's placeholder: the page keeps its reference instead
    std::vector<uint8_t> n;
    if (!getNoteRecord(s, handle, n) || n.size() < kNoteExchangeSize) return ANO_MEMORY;
    const uint8_t* p = n.data();
    const size_t length = std::min<size_t>(get16(p + 86), n.size() - kNoteExchangeSize);
    if (length > kMaxNoteText) return ANO_MEMORY;
    const std::string text(reinterpret_cast<const char*>(p + kNoteExchangeSize),
                           strnlen(reinterpret_cast<const char*>(p + kNoteExchangeSize), length));
    if ((get32(p + 88) & 0xFF) == 5) {
      // A missing stamp's placeholder goes back as the stamp it stands for.
      const std::string lead = moduleText(205);
      const size_t skip = lead.size() >= 2 ? lead.size() - 2 : 0;
      const std::string ref = text.size() > skip ? text.substr(skip) : std::string();
      if (ref.size() + 1 > kPathField) return ANO_IO;
      objectHeader(out, o, ANN_TYPE_BITMAP, 0, 0, ANN_SRCAND);
      stampRecord(out, ref, 0, 0, nullptr, 0, 0, 2, 0);
      return ANO_OK;
    }
    // Kind 0, and any kind this module does not know, as read.
    objectHeader(out, o, ANN_TYPE_POSTIT, o.colour, o.opaque, get32(p + 80));
    uint8_t r[kNoteRecordSize] = {};
    put16(r, uint16_t(kNoteRecordSize + text.size() + 1));
    put16(r + 2, uint16_t(text.size() + 1));
    std::memcpy(r + 4, p + 40, 31);
    put16(r + 44, uint16_t(get32(p + 12)));
    put16(r + 46, get16(p + 4));
    put16(r + 48, get16(p + 6));
    r[50] = p[8];
    r[51] = int32_t(get32(p + 28)) > 400 ? 1 : 0;
    r[52] = p[32];
    r[53] = p[33];
    put16(r + 54, get16(p + 84));
    put32(r + 56, get32(p + 72));
    put32(r + 60, get32(p + 76));
    put32(r + 64, get32(p + 88));
    out.insert(out.end(), r, r + sizeof r);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return ANO_OK;
  }
  return ANO_UNKNOWN;
}

// `end` receives where the page section ends.
int16_t writePages(Session& s, const FileRecord& rec, ImageList& list, File& out, uint64_t& end) {
  uint8_t header[kHeaderSize];
  if (out.readAt(0, header, sizeof header)) return ANO_IO;
  const uint64_t start = get32(header + 68);
  std::vector<uint8_t> section;
  for (size_t p = 0; p < rec.pages.size(); ++p) {
    const BasePage& bp = rec.pages[p];
    const size_t at = section.size();
    section.resize(at + kPageRecordSize, 0);
    std::string ref = bp.reference;
    uint32_t offset = bp.offset, length = bp.length;
    if (Entry* e = baseEntry(list, bp)) {
      if (e->wanted == STORE_EMBEDDED) {
        ref = "*";
        offset = e->newOffset;
        length = e->length;
      } else {
        if (e->planned == STORE_EMBEDDED) ref = e->target;  // extracted into its side file
        offset = length = 0;
      }
    }
    size_t count = 0;
    int16_t failure = ANO_OK;
    forEachObject(s, [&](uint32_t h, AnnObject& o) {
      if (failure || o.page != p || (o.selected & OBJ_COPY)) return;
      const int16_t rc = writeObject(s, rec, list, h, o, section);
      if (rc < 0) failure = rc;
      if (rc == ANO_OK) ++count;
    });
    if (failure) return failure;
    if (count > kMaxPageObjects) return ANO_TOO_MANY;
    uint8_t* r = section.data() + at;
    const bool last = p + 1 == rec.pages.size();
    put32(r, last ? 0 : uint32_t(start + section.size()));
    put16(r + 4, uint16_t(p));
    if (!putField(r + 6, kPathField, ref)) return ANO_IO;
    put16(r + 262, bp.basePage);
    put32(r + 264, offset);
    put32(r + 268, length);
    put16(r + 272, uint16_t(count));
  }
  if (start + section.size() > 0xFFFFFFFFull) return ANO_IO;
  end = start + section.size();
  return out.writeAt(start, section.data(), section.size());
}

void updateReferences(Session& s, int16_t idx, uint32_t dc, FileRecord& rec, const ImageList& list) {
  std::vector<uint32_t> stamps;
  forEachObject(s, [&](uint32_t h, AnnObject& o) {
    if (o.objType == ANN_TYPE_BITMAP && o.bmp) stamps.push_back(h);
  });
  for (uint32_t h : stamps) {
    AnnObject* o = objects().get(h);
    if (!o || !o->bmp) continue;
    std::string name;
    uint32_t offset, length;
    // The list was made from the file's former name for "*".
    stampSource(rec, *o->bmp, name, offset, length);
    const Entry* found = nullptr;
    for (const Entry& e : list.entries)
      if (e.source == name && e.byteOffset == offset) found = &e;
    if (!found) continue;
    // A whole file or a blank page named without numbers stays so: the kit
    // reads no zero length.
    const std::string ref =
        found->current == STORE_EMBEDDED
            ? rec.path + ";" + std::to_string(found->newOffset) + ";" + std::to_string(found->length)
        : found->newOffset == 0 && length == 0
            ? found->target
            : found->target + ";" + std::to_string(found->newOffset) + ";" + std::to_string(length);
    if (ref == o->bmp->reference) continue;
    // Set here rather than through the property update, which takes no
    // reference with an offset and a length; the update then redraws it.
    o->bmp->reference = ref;
    if (found->current == STORE_EMBEDDED) o->bmp->tempImage = 0;
    o->cacheValid = o->winRectValid = 0;
    stampSetObj(idx, dc, h, nullptr, nullptr);
  }
  for (BasePage& bp : rec.pages) {
    const Entry* e = nullptr;
    for (const Entry& x : list.entries) {
      if (!x.base) continue;
      if (bp.reference == "*" ? (x.source == "*" && x.byteOffset == bp.offset) : x.source == bp.reference) {
        e = &x;
        break;
      }
    }
    if (!e) continue;
    // An embedded image may have moved though its storage stayed: squeezing
    // the section moves what comes after dropped bytes.
    if (e->current == STORE_EMBEDDED) {
      bp.reference = "*";
      bp.offset = e->newOffset;
      bp.length = e->length;
    } else if (e->planned == STORE_EMBEDDED) {
      bp.reference = e->target;  // extracted into its side file
      bp.offset = bp.length = 0;
    }
    // The page inside the image stays: pages of one image share its entry.
  }
}

// Refuses a session the file cannot hold before anything is written: an
// object on a page the file does not have, a page of more objects than its
// record counts. A base image's placeholder and selection copies are not
// written.
int16_t pagesWritable(const Session& s, const FileRecord& rec) {
  std::vector<size_t> counts(rec.pages.size(), 0);
  int16_t code = ANO_OK;
  forEachObject(s, [&](uint32_t h, AnnObject& o) {
    const bool placeholder =
        std::find(rec.basePlaceholders.begin(), rec.basePlaceholders.end(), h) != rec.basePlaceholders.end();
    if ((o.selected & OBJ_COPY) || placeholder || code == ANO_NO_SUCH_PAGE) return;
    if (o.page >= counts.size()) code = ANO_NO_SUCH_PAGE;
    else if (++counts[o.page] > kMaxPageObjects) code = ANO_TOO_MANY;
  });
  return code;
}

// A stored image reference as a name here: '\' as '/', the part before the
// first ';' (a stamp's offset and length follow it).
std::string referencedFile(const std::string& reference) {
  std::string name = reference.substr(0, reference.find(';'));
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The images the session shows, which a save never writes onto: base pages'
// files and stamps' (the annotation file itself, which embeds them, aside).
std::vector<std::string> ownImages(const Session& s, const FileRecord& rec) {
  std::vector<std::string> images, own;
  for (const BasePage& bp : rec.pages)
    if (bp.reference != "*") images.push_back(referencedFile(bp.reference));
  forEachObject(s, [&](uint32_t, AnnObject& o) {
    if (o.objType == ANN_TYPE_BITMAP && o.bmp) images.push_back(referencedFile(o.bmp->reference));
  });
  for (const std::string& image : images)
    if (!image.empty() && image[0] != '&' && (rec.path.empty() || !userfile::sameFile(image, rec.path)))
      own.push_back(image);
  return own;
}

bool regularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file a new annotation file takes its mode from: the session's own
// file, else the first base image that is a file.
std::string modeSource(const FileRecord& rec, const std::string& previousPath) {
  if (regularFile(previousPath)) return previousPath;
  for (const BasePage& bp : rec.pages) {
    const std::string image = bp.reference == "*" ? std::string() : referencedFile(bp.reference);
    if (regularFile(image)) return image;
  }
  return {};
}

// Where the written file's last bytes in use end: its header, its page
// section, or an image of a chain left as it was that lies beyond them.
uint64_t usedEnd(const ImageList& list, uint64_t pagesEnd, bool squeezed) {
  uint64_t end = std::max<uint64_t>(pagesEnd, kHeaderSize);
  for (const Entry& e : list.entries) {
    if (e.source == kDead) continue;
    if (e.current == STORE_EMBEDDED && e.wanted == STORE_EMBEDDED)
      end = std::max<uint64_t>(end, uint64_t(e.newOffset) + e.length);
    if (!squeezed && e.planned == STORE_EMBEDDED && e.source == "*")
      end = std::max<uint64_t>(end, uint64_t(e.byteOffset) + e.length);
  }
  return end;
}

// The record's file opened again after a save: a read-and-write test, then shared reading.
bool reopen(FileRecord& rec) {
  File test = openReadWrite(rec.path);
  if (!test.valid()) return false;
  test.close();
  rec.file = File(CreateFileA(rec.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  return rec.file.valid();
}

}  // namespace

int16_t saveAnnotation(int16_t idx, uint32_t dc, const char* name, uint16_t flags) {
  FileRecord* recp = findRecord(idx);
  Session* sp = validSession(idx);
  if (!recp || !sp) return ANO_NO_RECORD;
  FileRecord& rec = *recp;
  Session& s = *sp;
  if (flags == 0) flags = rec.linkType == 2 ? 0x22 : 0x11;
  if (!name) return ANO_MEMORY;
  char full[kPathField];
  const DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return ANO_MEMORY;
  std::string target = full;
  // The session's own file, by its name or by another that leads to it.
  bool inPlace = !rec.path.empty() &&
                 (strcasecmp(target.c_str(), rec.path.c_str()) == 0 || userfile::sameFile(target, rec.path));
  if (inPlace) target = rec.path;
  // Refused before anything is written: no side file, no target.
  if (int16_t rc = pagesWritable(s, rec)) return rc;
  userfile::Options options;
  options.source = modeSource(rec, rec.path);
  options.ownFiles = ownImages(s, rec);
  userfile::Target placed(target, options);
  if (placed.fault() == userfile::Fault::ownfile) return ANO_OWN_IMAGE;
  if (inPlace && rec.temp) return ANO_TEMP_IN_PLACE;
  // Refused by the writer (a read-only file, another user's file in a shared
  // folder, ...): it says why (userfile::lastFailure()).
  if (!placed.ok()) return ANO_IO;
  // A file of the session's that it does not hold open and that is gone is
  // written anew.
  if (inPlace && !rec.file.valid() && !readable(target)) inPlace = false;
  if (inPlace) {
    rec.file.close();
    rec.file = openReadWrite(target);
    if (!rec.file.valid()) {
      rec.file = openReadWrite(rec.path);
      if (!rec.file.valid()) rec.file = openShared(rec.path);
      return rec.file.valid() ? ANO_READ_ONLY : ANO_IO;
    }
  } else if (regularFile(target)) {
    // A device or FIFO is not opened before the content is there: a reader
    // would see a writer come and go.
    if (!readable(target)) return ANO_IO;  // there, but neither read nor written
    File test = openReadWrite(target);
    if (!test.valid()) return ANO_READ_ONLY;
  }
  const std::string previousPath = rec.path;
  if (rec.path.empty()) rec.path = target;
  File out;
  if (placed.ok())
    out = File(CreateFileA(placed.workPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  SideFiles sides;
  sides.source = previousPath;
  sides.allowed = placed.kind() != userfile::Kind::stream;
  sides.folderFd = placed.folderFd();
  auto fail = [&](int16_t code) {
    out.close();
    rec.path = previousPath;
    if (inPlace && !rec.file.valid()) reopen(rec);
    return code;
  };
  if (!out.valid()) return fail(ANO_IO);
  // In place the new bytes start as the file's present ones.
  if (inPlace && rec.file.size() && copyBytes(rec.file, 0, out, 0, 0) != ANO_OK) return fail(ANO_IO);
  ImageList list;
  if (int16_t rc = buildImageList(s, rec, list)) return fail(rc);
  const bool changed = planStorage(list, flags);
  const bool compact = deadSpacePercent(list) > 10;
  bool squeezed = false;
  if (!inPlace || changed || compact) {
    if (int16_t rc = writeImageSection(rec.file, out, placed.path(), list, inPlace ? changed : true,
                                       inPlace ? compact : true, inPlace, sides, squeezed))
      return fail(rc);
  }
  uint64_t pagesEnd = 0;
  if (int16_t rc = writePages(s, rec, list, out, pagesEnd)) return fail(rc);
  // Nothing after the bytes in use: no old object stays behind a shorter page section.
  LARGE_INTEGER end{};
  end.QuadPart = LONGLONG(usedEnd(list, pagesEnd, squeezed));
  if (!SetFilePointerEx(out.handle(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(out.handle())) return fail(ANO_IO);
  FlushFileBuffers(out.handle());
  if (!out.close()) return fail(ANO_IO);
  // Side files take the mode of the file they come from; the annotation file
  // keeps the one it replaces (a new one takes its source's), within the umask.
  for (const SideFile& side : sides.files)
    if (!side.target->commit()) return fail(ANO_IO);
  if (inPlace) rec.file.close();
  if (!placed.commit()) return fail(ANO_IO);
  sides.kept = true;
  if (inPlace) {
    if (!reopen(rec)) return ANO_IO;
    updateReferences(s, idx, dc, rec, list);
  }
  return ANO_OK;
}

}  // namespace vad32an::ano
