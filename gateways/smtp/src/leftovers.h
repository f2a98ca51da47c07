// The gateway's temporary files that a killed send left behind in the
// private temporary folder: the saved mail ("cgw<hex>.tmp") and the XML job
// file ("<8 hex>.bxd"). A live send holds its files open with share records
// from creation to deletion, so a file of that form that no process holds
// and that is not empty (a file is empty only for the moment between its
// creation and its first open) belongs to a send that ended without
// cleaning up.
#pragma once

#include <string>

namespace bxsmtpgw {

// Removes such files from the folder; the number removed.
int removeLeftovers(const std::string& folder);

// Whether a file name has the form of the gateway's temporary files.
bool isGatewayTemporaryName(const std::string& name);

}  // namespace bxsmtpgw
