// What the online fax service's two web services share: the staging switch,
// the service hosts, the endpoints, the namespace table that every message
// declares and the set-up of a context for these calls.
//
// The hosts are settings: HKLM "SOFTWARE\Ulv FAX & VOICE\Online Service",
// string values "ServiceHost" (production, default "ws.ulvonline.example")
// and "ServiceTestHost" (test, default "ws-test.ulvonline.example"), each a
// host name with an optional ":port". The endpoints are HTTPS.
#pragma once

#include <string>

#include "ulvsoap/runtime.h"

namespace ulvsoap {

// The staging switch of this program or plug-in (every one that links the
// schemas has its own): 1 selects the test host for every call made without
// an endpoint, read at the moment of the call. Initially 0.
extern int g_staging;
// Sets g_staging to 1 when the environment variable "BXOSTAGING" exists (any
// value, an empty one too), else to 0.
void setStagingFromEnvironment();

// The production or test host by the switch, read from the settings now.
std::string serviceHost(bool staging);

// Default endpoints by g_staging: "https://<host>/fax/v5" and
// "https://<host>/acctmgmt/v4.5/acctmgmtws.asmx".
std::string faxServiceEndpoint();
std::string accountServiceEndpoint();

// The namespace table of every message of both services, in this order:
// SOAP-ENV, SOAP-ENC, xsi, xsd, ns3 (the fax service description on the
// production host), ns1 "urn:FaxWS", ns4, ns2 "AccountManagementWebservices",
// ns5. Built from the settings at first use and kept for the process.
const struct Namespace* onlineNamespaces();

// Makes a context ready for these calls: the namespace table above and
// narrow text as UTF-8. The calls do this themselves; a context made with
// newOnlineContext has it from the start.
void useOnlineConventions(struct soap* soap);

// A new context for one schema and one thread, with HTTP keep-alive, the
// conventions above and the bounds of ulvsoap/limits.h; free it with
// soap_destroy, soap_end and soap_free.
struct soap* newOnlineContext();

}  // namespace ulvsoap
