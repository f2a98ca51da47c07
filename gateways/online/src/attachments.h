// The attachments of one online job, each read whole into a buffer of its
// own that the request's file entries point into until the call ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cgw/clientgateway.h"

namespace onx {

struct LoadedFile {
    std::unique_ptr<unsigned char[]> bytes;
    int size = 0;
    int typeId = 0;
};

// Loads every attachment in the job's order, stopping at the first one that
// is missing, cannot be opened, sized or read whole (CGW_E_OPENATTACH), is
// too large for the service's 32-bit sizes or finds no memory (CGW_E_MEMORY);
// each failure is logged. CGW_OK when all are loaded.
std::int32_t loadAttachments(const SendMessageExRecord& job, std::vector<LoadedFile>& files);

}  // namespace onx
