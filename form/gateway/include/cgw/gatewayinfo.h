// cgwGetInfo of a gateway plug-in: its name and description written into the
// host's record, each cut to its field and terminated; `reserved` is left
// as the host set it. A null record is ignored.
#pragma once

#include "cgw/clientgateway.h"

namespace cgw {

void describeGateway(GatewayInfoRecord* info, const char* name, const char* description);

}  // namespace cgw
