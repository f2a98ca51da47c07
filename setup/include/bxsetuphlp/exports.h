// The entry points of bxsetuphlp.so, the installation helpers: exported by
// name, looked up by bxsetuphost (and by any installer-like caller) with
// dlsym. Narrow strings are ANSI, wide strings UTF-16. Unless a line says
// otherwise the result is 1 for success and 0 for failure; an output buffer
// receives at most `size` characters, always terminated within them.
//
// Machine names are cleaned first (every '\', '/' and white-space character
// removed) and must then be host names; the fax server's share
// "\\name\share" is the folder <SharesRoot>/<name in lower case>/<share>
// (bxsetup::sharesroot()).
#pragma once

#include "ulvmsi/msi.h"
#include "w32/types.h"

#define BXSETUPHLP_API extern "C" __attribute__((visibility("default")))

namespace bxsetup {
class ruledb_i;
class dirsearch_i;
}  // namespace bxsetup
namespace ulvhlps {
struct dependentlist_c;
}  // namespace ulvhlps

// Installer custom actions (the session of the host): 0, or an installer error.
BXSETUPHLP_API w32::UINT bxsetuphlp_autoconfigureclientfromfaxserverMSI(MSIHANDLE session);
BXSETUPHLP_API w32::UINT bxsetuphlp_encpassMSI(MSIHANDLE session);

// Client configuration, ini-file mapping, server probes and settings.
BXSETUPHLP_API int bxsetuphlp_autoconfigureclientfromfaxserver(const char* server);
BXSETUPHLP_API int bxsetuphlp_add_ini_mapping(const char* product, const char* inipath);
BXSETUPHLP_API int bxsetuphlp_del_ini_mapping(const char* product, const char* inipath);
BXSETUPHLP_API int bxsetuphlp_connectto_server(const char* server);
BXSETUPHLP_API int bxsetuphlp_connectto_server_gettype(const char* server, char* type, int size);
BXSETUPHLP_API int bxsetuphlp_connectto_servermailbox_kvn(const char* server, char* kind, int kindsize, char* path,
                                                          int pathsize);
BXSETUPHLP_API int bxsetuphlp_connectto_exchange(const char* server, char* version, int size);
BXSETUPHLP_API int bxsetuphlp_setalternateserverfolders(const char* server);
BXSETUPHLP_API int bxsetuphlp_getset_exchangemachinename(const char* place, int onshare, int get, char* name,
                                                         int size);
BXSETUPHLP_API int bxsetuphlp_setdefaultsite(const char* server, const char* site);
BXSETUPHLP_API int bxsetuphlp_setservermachinename(const char* server);
BXSETUPHLP_API int bxsetuphlp_set_exchangemachinename(const char* server, const char* exchange);

// Rules import and export through the fax server's databases, which the
// caller holds open (addresses of its interface pointers).
BXSETUPHLP_API int bxsetuphlp_importrules_w(bxsetup::ruledb_i** rules, bxsetup::dirsearch_i** directory,
                                            int usermode, const w32::WCHAR* ruletype, const w32::WCHAR* path);
BXSETUPHLP_API int bxsetuphlp_exportrules_w(bxsetup::ruledb_i** rules, bxsetup::dirsearch_i** directory,
                                            int usermode, const w32::WCHAR* ruletype, const w32::WCHAR* path);
BXSETUPHLP_API int bxsetuphlp_importrules_a(bxsetup::ruledb_i** rules, bxsetup::dirsearch_i** directory,
                                            int usermode, const char* ruletype, const char* path);
BXSETUPHLP_API int bxsetuphlp_exportrules_a(bxsetup::ruledb_i** rules, bxsetup::dirsearch_i** directory,
                                            int usermode, const char* ruletype, const char* path);

// Services (time-outs in milliseconds, 0xFFFFFFFF for none).
BXSETUPHLP_API int bxsetuphlp_isserviceinstalled(const char* service);
BXSETUPHLP_API int bxsetuphlp_detectexchangeversion(char* version, int size);
BXSETUPHLP_API int bxsetuphlp_startservice(const char* service, int wait, w32::DWORD timeout);
BXSETUPHLP_API int bxsetuphlp_stopservice(const char* service, int wait, w32::DWORD timeout);
BXSETUPHLP_API int bxsetuphlp_setservicedisplayname(const char* service, const char* displayname);
BXSETUPHLP_API int bxsetuphlp_setservicedescription(const char* service, const char* description);
BXSETUPHLP_API int bxsetuphlp_startserviceanddependencies(const char* service, ulvhlps::dependentlist_c* list,
                                                          int wait, w32::DWORD timeout);
BXSETUPHLP_API int bxsetuphlp_stopserviceanddependencies(const char* service, ulvhlps::dependentlist_c** list,
                                                         int wait, w32::DWORD timeout);
BXSETUPHLP_API int bxsetuphlp_restartserviceanddependencies(const char* service, int wait, w32::DWORD timeout);

// Shares (0 shared, -1 failed, -2 name in use), access lists, accounts.
BXSETUPHLP_API int bxsetuphlp_sharedirectory(const char* folder, const char* share, const char* remark, int hidden,
                                             int open);
BXSETUPHLP_API int bxsetuphlp_setsecurityitem(const char* object, int objecttype, int accessmode, w32::DWORD rights,
                                              w32::DWORD inheritance, int authority, int count, w32::DWORD sub0,
                                              w32::DWORD sub1, w32::DWORD sub2, w32::DWORD sub3, w32::DWORD sub4,
                                              w32::DWORD sub5, w32::DWORD sub6, w32::DWORD sub7);
BXSETUPHLP_API int bxsetuphlp_addlocalsystemfoldersecurity_ntfs(const char* folder);
BXSETUPHLP_API int bxsetuphlp_accountfromsidstring(const char* sid, char* account, int size);
BXSETUPHLP_API int bxsetuphlp_addsidtosecurity_ntfs(const char* folder, const char* account, int replace);
BXSETUPHLP_API int bxsetuphlp_checkadminprivs();

// Clean-up, password scrambling, environment checks.
BXSETUPHLP_API int bxsetuphlp_clientuninstallcleanup();
BXSETUPHLP_API int bxsetuphlp_encpass();
BXSETUPHLP_API int bxsetuphlp_browseformachine(w32::DWORD owner, const char* title, char* machine, int size);
BXSETUPHLP_API int bxsetuphlp_isterminalserverinstalled();
BXSETUPHLP_API int bxsetuphlp_checkadsi();
BXSETUPHLP_API int bxsetuphlp_checkinprocserver(const char* clsid, const char* expected, int* flag);
