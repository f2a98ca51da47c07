// Access to the fax server's user and rule databases. bxulvdbptr_c works on
// interfaces its caller holds (and keeps alive); bxulvdb_c creates the
// components itself through the component factory. Look-ups answer 1 when
// found, 0 otherwise (also for null or empty arguments and for component
// failures, which are logged when a logger is set).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bxsetuphlp/components.h"

namespace bxsetup {

class bxulvdbptr_c {
public:
    bxulvdbptr_c(int initialised, int usermode, configdb_i* config, ruledb_i* rules, configprops_i* props,
                 userdb_i* users, dirsearch_i* search);
    virtual ~bxulvdbptr_c();

    // Opens the databases as the registry's Brevonix\Config settings say.
    virtual int init(const std::u16string& serverpath, const std::u16string* exchangeserver, int skip,
                     int configflags);
    virtual void term();
    virtual void release();
    void setlocaldbswitch(int on) { m_localdbswitch = on; }
    void setlocaldbfolder(const std::string& folder) { m_localdbfolder = folder; }
    int isglobalcatalog() const { return m_gc; }
    int getusermode() const { return m_usermode; }
    int isinitialised() const { return m_initialised; }
    void setlogger(bool on) { m_logger = on; }
    ruledb_i* ruledb() const { return m_rules; }
    configprops_i* configprops() const { return m_props; }
    dirsearch_i* dirsearch() const { return m_search; }
    // Tests: the pause between directory open attempts.
    void setpause(std::function<void(unsigned)> pause) { m_pause = std::move(pause); }

    int isidindb(const std::u16string& userid, const std::u16string& ruletype);
    // The person-or-group LDAP filter with attribute and value; the value is
    // escaped (RFC 4515) and an attribute name that is no LDAP descriptor fails.
    int resolvetouseridex(const std::u16string& attribute, const std::u16string& value, std::u16string& userid);
    int resolvetouseridfromlogin(const std::u16string& login, std::u16string& userid);
    int edn_to_uid(const std::u16string& dn, std::u16string& userid);
    int resolvetouserid(const std::u16string& name, std::u16string& userid);
    int resolvetodefaultmailaddress(const std::u16string& userid, std::u16string& mail, int* isgroup);
    int getcustomproperty(const std::u16string& userid, const std::u16string& name, std::u16string& text);
    int getdisplayname(const std::u16string& userid, std::u16string& name);
    // "S-1-..." of the object's "ObjectSid" bytes; 1 when the object was found.
    int getsid(const std::u16string& userid, std::u16string& sid);
    // "ulvWindowsAccount" in user modes 1 and 3, the empty name otherwise.
    int getwindowsaccount(const std::u16string& userid, std::u16string& account);
    // The contact fields (each at most 63 characters); with splitname, a
    // person without given name and surname gets them from "displayName"
    // (else "cn"): "Last, First" or "First Last".
    struct personalinfo {
        std::u16string firstname, lastname, company, department;
        std::string fax, voice, mail;
    };
    int getpersonalinfo(const std::u16string& userid, personalinfo& info, int splitname);

    static std::u16string ldapescape(const std::u16string& value);
    static bool isldapattribute(const std::u16string& name);

protected:
    configdb_i* m_config;
    ruledb_i* m_rules;
    configprops_i* m_props;
    userdb_i* m_users;
    dirsearch_i* m_search;
    int m_initialised;
    int m_usermode;
    std::u16string m_mapiprofile;
    int m_useropened = 0;
    bool m_logger = false;
    int m_gc = 0;
    int m_localdbswitch = 0;
    std::string m_localdbfolder;
    std::function<void(unsigned)> m_pause;

private:
    std::u16string attr(const char16_t* name) const;
    int findid(int kind, const std::u16string& text, std::u16string& userid, const char* what, int block);
};

class bxulvdb_c : public bxulvdbptr_c {
public:
    explicit bxulvdb_c(int usermode);
    ~bxulvdb_c() override;
    // Whether the factory gave both components.
    bool created() const { return m_made.config && m_made.users; }

private:
    components m_made;
    std::shared_ptr<ruledb_i> m_ownrules;
    std::shared_ptr<configprops_i> m_ownprops;
    std::shared_ptr<dirsearch_i> m_ownsearch;
};

// Text of a property value ("" when it holds none); integer of it (0).
std::u16string varianttext(const variant& v);
std::int32_t variantint(const variant& v);

}  // namespace bxsetup
