// The runtime's process-wide part, shared by every schema of the suite:
// soapcpp2 -penv generates from it the SOAP header and fault records and the
// callbacks that the runtime finds by name. Every schema is generated into a
// C++ namespace of its own and leaves these to this one copy.
//
// No message of the suite carries a SOAP header: the record has no members,
// and the entries of a received header are skipped (an entry that must be
// understood fails the read). Fault details are read as literal XML.

struct SOAP_ENV__Header { };
