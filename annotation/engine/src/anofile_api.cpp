// The engine's file calls: whether a name is an annotation file, opening,
// saving and closing a session's file, its base pages and page counts.
#include <strings.h>

#include <cstring>

#include "anofile.h"
#include "vad32an_basepage.h"
#include "note.h"
#include "records.h"

using namespace vad32an;
using namespace vad32an::ano;

namespace {

// A zero-filled 256-byte block holding a text (cut to fit).
uint32_t textBlock(const std::string& text) {
  // The handle goes back to the caller, and 0 means that no block could be had.
  const uint32_t h = propertyBlocks().allocate();
  if (!h) return 0;
  std::vector<uint8_t>& b = *propertyBlocks().get(h);
  b.assign(kPathField, 0);
  // At most 255 of the 256 bytes are copied, so the last one stays zero and ends even a cut text.
  std::memcpy(b.data(), text.data(), std::min(text.size(), kPathField - 1));
  return h;
}

// The notes read grow to their texts, now that their pages are known; a
// note standing in for a missing image keeps the rectangle of the object
// it stands for.
void growNotesRead(Session& s) {
  // The list is taken out of the session first, so the loop walks its own copy whatever happens to
  // the session's list meanwhile.
  const std::vector<std::pair<uint32_t, int16_t>> notes = std::move(s.notesToGrow);
  s.notesToGrow.clear();
  for (const auto& [handle, needed] : notes) {
    AnnObject* o = objects().get(handle);
    // A handle may no longer lead to a note, so it is looked up and checked again here. Only the
    // low byte of the kind tells a placeholder.
    if (!o || o->objType != ANN_TYPE_POSTIT || !o->note || (o->note->kind & 0xFF) == kNoteKindPlaceholder) continue;
    growNote(s, *o, needed, s.rotation);
  }
}

}  // namespace

VAD32AN_API int16_t an_IsAnnotationFile(const char* name) {
  if (!name) return 0;
  char full[kPathField];
  const w32::DWORD n = w32::GetFullPathNameA(name, sizeof full, full, nullptr);
  // A result of the buffer's size or more is the length a longer path would need; the buffer then
  // holds no usable name.
  if (n == 0 || n >= sizeof full) return 0;
  // A file already open in a session counts without being read. Sessions showing a plain image
  // have an empty path and are passed over.
  for (const FileRecord& r : fileRecords())
    if (!r.path.empty() && strcasecmp(r.path.c_str(), full) == 0) return 1;
  File f = openShared(full);
  uint8_t first[32];
  return f.valid() && f.readAt(0, first, sizeof first) == ANO_OK && hasSignature(first) ? 1 : 0;
}

VAD32AN_API int16_t an_AnnotationOpen(int16_t session, uint32_t dc, const char* name, uint16_t options,
                                      uint16_t* tempFlag) {
  (void)options;
  Session* s = validSession(session);
  if (!s) return openAnnotation(session, dc, name, tempFlag);
  // Marks the session as reading for the whole call. The destructor runs after the result is
  // computed, on failure too, and clears the mark before the collected notes grow.
  struct Reading {
    Session& s;
    explicit Reading(Session& session) : s(session) {
      s.reading = true;
      s.notesToGrow.clear();
    }
    ~Reading() {
      s.reading = false;
      growNotesRead(s);
    }
  } reading(*s);
  return openAnnotation(session, dc, name, tempFlag);
}

VAD32AN_API int16_t an_AnnotationSave(int16_t session, uint32_t dc, const char* name, uint16_t flags) {
  return saveAnnotation(session, dc, name, flags);
}

VAD32AN_API int16_t an_AnnotationClose(int16_t session) {
  auto& list = fileRecords();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->session != session) continue;
    // The file is closed before a temporary copy is deleted, and the record goes even when closing
    // fails; only the result tells.
    const bool closed = it->file.close();
    if (it->temp) w32::DeleteFileA(it->path.c_str());
    list.erase(it);
    return closed ? ANO_OK : ANO_IO;
  }
  return ANO_NO_RECORD;
}

VAD32AN_API uint32_t an_GetBasePage(int16_t session, int16_t page, uint16_t* basePage) {
  const FileRecord* r = findRecord(session);
  if (!basePage || !r) return 0;
  if (r->pages.empty()) return textBlock({});
  // Out-of-range pages are clamped: of 3 pages, -1 gives the first and 7 the last. With no pages,
  // the text is empty and basePage is left unwritten.
  size_t i = page < 0 ? 0 : size_t(page);
  if (i >= r->pages.size()) i = r->pages.size() - 1;
  const BasePage& bp = r->pages[i];
  *basePage = bp.basePage;
  if (bp.reference == "*")
    return textBlock(r->path + ";" + std::to_string(bp.offset) + ";" + std::to_string(bp.length));
  return textBlock(bp.shown.empty() ? bp.reference : bp.shown);
}

std::string vad32an::missingBasePage(int16_t session, int16_t page) {
  const FileRecord* r = findRecord(session);
  if (!r || page < 0 || size_t(page) >= r->pages.size()) return {};
  const BasePage& bp = r->pages[size_t(page)];
  return bp.shown.empty() ? std::string() : bp.reference;
}

VAD32AN_API int16_t an_SetBasePage(const char* reference, int16_t session, int16_t page) {
  FileRecord* r = findRecord(session);
  if (!r || !reference) return ANO_NO_RECORD;
  if (page < 0 || r->pages.size() < size_t(page) + 1) return ANO_IO;
  std::string ref = reference;
  uint16_t number = r->pages[page].basePage;
  const size_t semi = ref.find(';');
  if (semi != std::string::npos) {
    // "b.tif;3" gives page 3 of "b.tif". Without a ';' the page keeps its former number; a ';'
    // with no digits after it gives 0.
    number = uint16_t(std::strtoul(ref.c_str() + semi + 1, nullptr, 10));
    ref.resize(semi);
  }
  if (ref.size() + 1 > kPathField) return ANO_IO;  // refused, never cut
  BasePage& bp = r->pages[page];
  bp.reference = ref;
  bp.basePage = number;
  bp.shown.clear();
  // For "*" the offset and length stay, since they locate the image inside the annotation file.
  if (ref != "*") bp.offset = bp.length = 0;
  return ANO_OK;
}

// Pages cannot be created, copied, moved or deleted.
VAD32AN_API int16_t an_PageCreate(int16_t, int16_t, int16_t) { return ANO_MEMORY; }
VAD32AN_API int16_t an_PageCopy(int16_t, int16_t, int16_t, int16_t) { return ANO_MEMORY; }
VAD32AN_API int16_t an_PageMove(int16_t, int16_t, int16_t, int16_t) { return ANO_MEMORY; }
VAD32AN_API int16_t an_PageDelete(int16_t, int16_t) { return ANO_MEMORY; }

VAD32AN_API int16_t an_NumberOfPages(int16_t session) {
  const FileRecord* r = findRecord(session);
  return r ? int16_t(r->pages.size()) : ANO_NO_RECORD;
}

VAD32AN_API uint32_t an_GetAnnotationFileName(int16_t session) {
  const FileRecord* r = findRecord(session);
  return r ? textBlock(r->path) : 0;
}

// Set only for an annotation file read through a temporary copy; for an image, openAnnotation
// reports the copy through tempFlag and clears this.
VAD32AN_API int16_t an_IsTempFile(int16_t session) {
  const FileRecord* r = findRecord(session);
  return r ? int16_t(r->temp) : 0;
}

// 2 when the base image resolved last is embedded, 1 when it is linked, 0 for an opened image or
// no record.
VAD32AN_API int16_t an_GetFileLinkType(int16_t session) {
  const FileRecord* r = findRecord(session);
  return r ? int16_t(r->linkType) : 0;
}

// Nothing is counted or pinned: the pointer leads straight into the block's vector and holds only
// while that is neither resized nor freed.
VAD32AN_API const uint8_t* an_LockBlock(uint32_t block) {
  std::vector<uint8_t>* b = propertyBlocks().get(block);
  return b ? b->data() : nullptr;
}
