// The mode the kit's fax writer gives the file it writes. Every other writer
// of the annotation programs places its files through w32::userfile, which
// decides by what the target is; this stays only as the writer's mode rule,
// over the same umask reading.
#pragma once

#include <string>

#define ULVIMAGING_SAVE_CLASS __attribute__((visibility("default")))

namespace ulvimaging {

// The mode for a file written to `target`: the replaced file's, else that of
// `source` (the file its content comes from; may be empty), within the
// umask, else 0666 within the umask.
ULVIMAGING_SAVE_CLASS unsigned savemode(const std::string& target, const std::string& source);

}  // namespace ulvimaging
