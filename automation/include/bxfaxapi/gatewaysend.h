// Sending an automation object's fax through the configured client gateway.
//
// Configuration, read at every send, the first non-empty source winning for
// each item: the gateway path from HKCU "Software\Ulv FAX & VOICE\Brevonix
// client" "clientgateway", then "client gateway", then bxclient.ini [Options]
// "ClientGateway" (trimmed), then the first "*.cgw" of the program folder by
// name; the user name from "name", then [Options] "Name"; the password
// (scrambled) from "password", then [Options] "Password", unscrambled just
// before the logon.
//
// The gateway is asked in this order: 1, then 0 when 1 was answered 0 (the
// logon); 4, then 7 when 4 was answered 1, or 3 when 4 was answered 0 (the
// send); 2 (the logoff). Every failure sets the last error: no gateway or a
// module that does not bind 1, a failed logon 2, no send capability 1, more
// than 32 attachments 14 (before anything is loaded), a body file that
// cannot be read 12, a refused send the gateway's code (1000 when the
// gateway threw); the warning box follows unless silentmode.
#pragma once

#include <string>
#include <vector>

#include "cgw/clientgateway.h"

namespace bxfaxapi {

class CAutomationObject;

inline constexpr std::size_t kMaxAttachments = 32;

struct GatewayConfig {
    std::u16string path;
    std::u16string name;
    std::u16string password;  // as stored (scrambled)
};
GatewayConfig readGatewayConfig(const std::string& programFolder);

// The plain message's text (cgwSendMessage): the header line, one ":: " line
// per recipient, an empty line and the body's lines.
std::u16string plainMessageText(const CAutomationObject& object, const std::vector<std::u16string>& bodyLines);

// The body file's lines through the reader its byte-order mark selects;
// false when the file cannot be opened or read.
bool readBodyLines(const std::u16string& path, std::vector<std::u16string>& lines);

// sendfax(): true when the gateway took the job. The last gateway used stays
// mapped in the process between sends (each send still binds, logs on, logs
// off and unbinds).
bool sendThroughGateway(CAutomationObject& object);

}  // namespace bxfaxapi
