// The picture an image's display had drawn ahead (ulvimaging/drawahead.h).
#pragma once

#include <QImage>

#include "render.h"

namespace ulvimaging {

struct slot_s;

// The picture drawn ahead for the slot when it is of the slot's page as
// decoded now and drawn with these options, once it is done (the slot lets
// it go); a null image otherwise: nothing drawn ahead, the drawing failed,
// a picture of another page (let go) or of other options (let go once done,
// kept while it is drawn for the load it was drawn for).
QImage takeahead(slot_s& slot, const renderoptions_s& options);

}  // namespace ulvimaging
