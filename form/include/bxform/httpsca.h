// The certificate authorities the form's HTTPS calls (the online cover list,
// the password reset) trust besides what each call trusts of its own: the
// PEM file named by HKLM "SOFTWARE\Ulv FAX & VOICE\Online Service" value
// "CaFile", else "cacerts.pem" of the program folder, the file the online
// gateway beside the form trusts. The server's certificate is verified
// against them in every case.
#pragma once

#include <string>

namespace bxform {

// The machine value when set (an absolute path, used as it stands, missing
// or not), else "<programFolder>/cacerts.pem" when that file exists, else empty.
std::string httpsCaFile(const std::string& programFolder);

}  // namespace bxform
