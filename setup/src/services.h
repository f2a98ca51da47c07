// The service manager the service entry points connect to: systemd on a
// real machine; tests put an in-memory manager and a manual clock here.
#pragma once

#include "ulvhlps/servicemanager.h"

namespace bxsetup {

// Null connector: systemd and the real clock again.
void setserviceconnector(ulvhlps::serviceconnector connector, ulvhlps::serviceclock_i* clock);

}  // namespace bxsetup
