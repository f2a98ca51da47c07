// Knobs of the logging library that are not part of its C forms: the
// library generation a module asks for, and hooks for tests.
#pragma once

#include <string>

#include "w32/types.h"

namespace ulvlog {

// The two generations of the library. v203 (the default) is the current
// one. v197 is the earlier build the installation custom actions carry:
// the Log Level column holds the event's level, an event's binary data
// follows its row as a hex dump, the size is checked after every row, and
// there are no shared rotation objects, no "%usefile" and no service output.
// Chosen per process before a log starts; a log keeps the generation it
// started with.
enum class Generation { v203, v197 };
void setGeneration(Generation generation);
Generation generation();
// "::[ulvlog v203]::" or "::[ulvlog v197]::".
const char* versionMarker(Generation generation);

namespace detail {
// Replaces the clock of every row (null restores w32::GetLocalTime).
using Clock = void (*)(w32::SYSTEMTIME* now);
void setClock(Clock clock);
void now(w32::SYSTEMTIME* out);
// A hook for tests that hold a writer at a point of the rotation agreement
// ("write": after the size check, before the row is written; "rotate":
// after the copy to the backup, before the log is emptied). Null (the
// default) runs straight through.
using Pause = void (*)(const char* point);
void setPause(Pause pause);
void pause(const char* point);
}  // namespace detail

}  // namespace ulvlog
