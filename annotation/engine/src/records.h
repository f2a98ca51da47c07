// Byte images of the exchange records, written and read field by field
// (little-endian), for everything that leaves the process: property blocks,
// the clipboard block and the annotation file.
#pragma once

#include <cstdint>
#include <vector>

#include "model.h"
#include "vad32an_records.h"

namespace vad32an {

constexpr size_t kEnvSize = 38;
constexpr size_t kTypeRecordSize = 32;

void writeEnv(const _ann_env_struct& e, uint8_t* out);
_ann_env_struct readEnv(const uint8_t* in);
// Rectangle and circle share one layout; the arrow has its own.
void writeShapeRecord(const TypeRecord& r, uint8_t* out);
TypeRecord readShapeRecord(const uint8_t* in);
void writeArrowRecord(const TypeRecord& r, uint8_t* out);
TypeRecord readArrowRecord(const uint8_t* in);

// Conversions between the caller's records and the in-memory type record.
TypeRecord fromRect(const _ann_rect_record_struct& r);
TypeRecord fromCirc(const _ann_circ_record_struct& r);
TypeRecord fromArow(const _ann_arow_record_struct& r);
_ann_rect_record_struct toRect(const TypeRecord& r);
_ann_circ_record_struct toCirc(const TypeRecord& r);
_ann_arow_record_struct toArow(const TypeRecord& r);

// Property blocks handed to callers: base record then type record.
HandleTable<std::vector<uint8_t>>& propertyBlocks();
uint32_t buildPropertyBlock(Session& s, uint32_t object);

}  // namespace vad32an
