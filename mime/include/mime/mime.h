// The MIME library: build a mail as a tree of entities, save it in CR LF
// form, read one back. See mime/entity.h for the building road.
#pragma once

#include "mime/codecs.h"
#include "mime/entity.h"
#include "mime/exceptions.h"
#include "mime/headerfield.h"
#include "mime/lazywriter.h"
#include "mime/stream.h"
#include "mime/streamonfile.h"
#include "mime/textreader.h"
#include "mime/utils.h"
