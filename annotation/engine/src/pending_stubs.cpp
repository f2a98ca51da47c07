// TEMPORARY: stand-ins for routines that other work in progress provides
// (creation gestures, the note editor and note defaults, the stamp type, the
// selection iterators, the annotation file calls). Every definition is weak,
// so the real one replaces it; this file is deleted once all have landed.
#include "model.h"

namespace vad32an {

// The C++ stubs are matched by mangled name, which includes the parameter types. A strong
// definition whose parameters differ, even by one const, becomes a separate overload, and callers
// using the signature here still get the stub.
#define PENDING __attribute__((weak))

PENDING int16_t startCreatingByType(int16_t, uint16_t, uint32_t, int32_t, int32_t, uint32_t) { return kFail; }
PENDING int16_t continueCreatingByType(int16_t, uint16_t, uint32_t, int32_t, int32_t) { return kFail; }
PENDING int16_t finishCreatingByType(int16_t, uint16_t, uint32_t, int32_t, int32_t) { return kFail; }

PENDING int16_t anTextEditor(int16_t, uint32_t, uint32_t, uint16_t) { return kFail; }
PENDING int16_t anSetCaretPosition(int16_t) { return kFail; }

// False leaves the string and the number behind the references as the caller had them, so they
// mean nothing unless the result is true.
PENDING bool stampImage(Session&, uint32_t, std::string&, uint16_t&) { return false; }

PENDING int16_t updateAnnotationBlock(Session&, int16_t, uint32_t, uint32_t, const std::vector<uint8_t>&) {
  return kFail;
}
// A failed add is 0, not kFail as in updateAnnotationBlock: the return type is unsigned, so a
// caller has to test for zero.
PENDING uint32_t addAnnotationBlock(Session&, int16_t, uint32_t, const std::vector<uint8_t>&) { return 0; }

PENDING int16_t setPostDefault(Session&, const _ann_base_record_struct&, const _ann_post_record_struct&,
                               const char*) {
  return kFail;
}
// The records and the text are not written on failure; a caller that reads them without checking
// the result sees its own old values.
PENDING int16_t getPostDefault(Session&, _ann_base_record_struct&, _ann_post_record_struct&, std::string&) {
  return kFail;
}
PENDING int16_t setBmpDefault(Session&, const _ann_base_record_struct&, const _ann_bmp_record_struct&) {
  return kFail;
}
PENDING int16_t getBmpDefault(Session&, _ann_base_record_struct&, _ann_bmp_record_struct&) { return kFail; }

// The size is -1, which differs from the 0 of an empty selection; check the sign before using it
// as a length.
PENDING int32_t noteSelectionSize(Session&) { return -1; }
PENDING int32_t copyNoteSelection(Session&, int16_t, uint32_t, bool) { return -1; }
PENDING int16_t pasteNoteText(Session&, int16_t, uint32_t) { return -1; }

// The note and stamp draw routines and the stamp's deferred flag.
PENDING int16_t an_DrawPostIt(int16_t, uint32_t, uint32_t, uint16_t, const WinRect&, uint32_t) { return 0; }
// Paints nothing and leaves lastError alone. drawBand in pagedraw.cpp judges a draw by lastError
// and ignores return values, so a stub like this does not stop a page.
PENDING int16_t drawBitmapObject(Session&, AnnObject&, uint32_t, uint16_t, const WinRect&) { return 0; }
PENDING bool stampIsDeferred(Session&, uint32_t) { return false; }
// objrotation.cpp defines this strongly with the same signature, so a link with both takes that
// one.
PENDING bool objectRotation(Session&, uint32_t, int&) { return false; }

}  // namespace vad32an

// Unlike the stubs above, these names are unmangled: a real definition replaces a stub by name
// alone, and the linker does not notice differing parameters. Default visibility keeps them
// exported even in a build that hides symbols.
#define PENDING_EXPORT extern "C" __attribute__((visibility("default"), weak))

// All four iterators return 0 without filling the record, so a loop that runs until a zero handle
// ends at once.
PENDING_EXPORT uint32_t an_GetFirstSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
PENDING_EXPORT uint32_t an_GetNextSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
PENDING_EXPORT uint32_t an_GetPrevSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }
PENDING_EXPORT uint32_t an_GetLastSelectedBase(int16_t, _ann_base_record_struct*) { return 0; }

PENDING_EXPORT int16_t an_IsAnnotationFile(const char*) { return 0; }
// The number behind the last pointer is not written when this fails.
PENDING_EXPORT int16_t an_AnnotationOpen(int16_t, uint32_t, const char*, uint16_t, uint16_t*) { return -30; }
PENDING_EXPORT int16_t an_AnnotationSave(int16_t, uint32_t, const char*, uint16_t) { return -30; }
PENDING_EXPORT int16_t an_AnnotationClose(int16_t) { return -10; }
PENDING_EXPORT uint32_t an_GetBasePage(int16_t, int16_t, uint16_t*) { return 0; }
PENDING_EXPORT int16_t an_SetBasePage(const char*, int16_t, int16_t) { return -10; }
PENDING_EXPORT int16_t an_PageCreate(int16_t, int16_t, int16_t) { return -30; }
PENDING_EXPORT int16_t an_PageCopy(int16_t, int16_t, int16_t, int16_t) { return -30; }
PENDING_EXPORT int16_t an_PageMove(int16_t, int16_t, int16_t, int16_t) { return -30; }
PENDING_EXPORT int16_t an_PageDelete(int16_t, int16_t) { return -30; }
// Negative, so a caller must check the sign before using the result as a page count.
PENDING_EXPORT int16_t an_NumberOfPages(int16_t) { return -10; }
PENDING_EXPORT uint32_t an_GetAnnotationFileName(int16_t) { return 0; }
PENDING_EXPORT int16_t an_IsTempFile(int16_t) { return 0; }
PENDING_EXPORT int16_t an_GetFileLinkType(int16_t) { return 0; }
