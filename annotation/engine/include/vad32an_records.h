// The byte image of the base record: 76 bytes, field by field, little-endian,
// as it stands in property blocks, the annotation file and the clipboard
// block. One codec for the engine and for the layers above it that read or
// write those bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vad32an.h"

namespace vad32an {

inline constexpr std::size_t kBaseSize = 76;

// Writes all kBaseSize bytes of `out`.
__attribute__((visibility("default"))) void writeBase(const _ann_base_record_struct& b, uint8_t* out);
// Reads kBaseSize bytes; the field name is copied as it stands.
__attribute__((visibility("default"))) _ann_base_record_struct readBase(const uint8_t* in);

}  // namespace vad32an
