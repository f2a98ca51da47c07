// Template records and session objects (cvrsession.cpp).
#pragma once

#include <cstdint>

#include "cvrformat.h"
#include "vad32an.h"

namespace vad32qq {

// One record as an object of the session: 0, -9 unknown kind, -30 not added.
std::int16_t addcoverrecord(std::int16_t session, std::uint32_t dc, const cvr::record& r, std::uint32_t version,
                            std::int32_t basewidth);
// One object as a record; false for types a template does not hold.
bool coverrecordof(std::int16_t session, std::uint32_t object, const _ann_base_record_struct& base,
                   cvr::record& out);
// The whole template file of a session's objects.
std::string coverfile(std::int16_t session);

}  // namespace vad32qq
