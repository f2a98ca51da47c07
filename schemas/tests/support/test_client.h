// Client side of the loopback tests: a context with bounded waits, and the
// service host settings.
#pragma once

#include <string>

#include "ulvsoap/runtime.h"

namespace loopback {

// A context of the online services' conventions whose connect, send and
// receive waits end after 5 seconds; SIGPIPE is ignored from here on.
struct soap* newTestClient();
// Ends the exchange and frees the context.
void freeTestClient(struct soap* soap);

// Sets a string value of the service hosts' settings key (HKLM) and returns
// whether it was stored.
bool setServiceSetting(const char* name, const std::string& value);

}  // namespace loopback
