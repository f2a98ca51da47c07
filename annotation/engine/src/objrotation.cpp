// The rotation word of a note's or a stamp's record: the view rotation the
// object was made in (a selection copy answers for its original).
#include "model.h"
#include "note.h"
#include "stamp.h"

namespace vad32an {

bool objectRotation(Session& s, uint32_t object, int& rotation) {
  AnnObject* o = objects().get(object);
  if (o && (o->selected & OBJ_COPY)) o = objects().get(o->original);
  if (!o) return false;
  if (o->objType == ANN_TYPE_POSTIT && o->note) {
    rotation = o->note->rotation;
    return true;
  }
  if (o->objType == ANN_TYPE_BITMAP && o->bmp) {
    rotation = o->bmp->rotation;
    return true;
  }
  return false;
}

}  // namespace vad32an
