// The fax server's configuration database and user directory, as the
// installation helpers use them: C++ interfaces with the components'
// contract (every method answers an HRESULT, negative for failure).
// No component ships with the client: a process that has them (the fax
// server, or a test with in-memory databases) installs a factory with
// setcomponentfactory; without one, creating them fails with
// REGDB_E_CLASSNOTREG.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "w32/types.h"

namespace bxsetup {

using w32::HRESULT;
inline constexpr HRESULT S_OK_ = 0;
inline constexpr HRESULT S_FALSE_ = 1;
inline constexpr HRESULT E_FAIL_ = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_NOINTERFACE_ = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG_ = static_cast<HRESULT>(0x80040154u);

// A property value: empty, a 32-bit integer, a text, a list of texts, bytes.
using variant = std::variant<std::monostate, std::int32_t, std::u16string, std::vector<std::u16string>,
                             std::vector<std::uint8_t>>;

class rule_i;

// Enumerators: next answers S_OK_ with an item, S_FALSE_ at the end.
class ruleenum_i {
public:
    virtual ~ruleenum_i() = default;
    virtual HRESULT next(std::shared_ptr<rule_i>& rule) = 0;
    virtual HRESULT reset() = 0;
};
class memberenum_i {
public:
    virtual ~memberenum_i() = default;
    virtual HRESULT next(std::u16string& userid) = 0;
    virtual HRESULT reset() = 0;
};

class rule_i {
public:
    virtual ~rule_i() = default;
    virtual HRESULT putproperty(const std::u16string& name, const variant& value) = 0;
    virtual HRESULT getproperty(const std::u16string& name, variant& value) = 0;
    virtual HRESULT getmembers(std::shared_ptr<memberenum_i>& members) = 0;
    virtual HRESULT addmember(const std::u16string& userid) = 0;
};

class configprops_i {
public:
    virtual ~configprops_i() = default;
    virtual HRESULT putproperty(const std::u16string& name, const variant& value) = 0;
    virtual HRESULT getproperty(const std::u16string& name, variant& value) = 0;
    virtual HRESULT save() = 0;
};

// Type filter: "ocr", "did", "csid", "faxusers", or a type + U+0001 + "=" + value.
class ruledb_i {
public:
    virtual ~ruledb_i() = default;
    virtual HRESULT enumrules(const std::u16string& memberfilter, const std::u16string& typefilter,
                              std::shared_ptr<ruleenum_i>& rules) = 0;
    virtual HRESULT saverule(rule_i& rule, int flags) = 0;
    virtual HRESULT createrule(const std::u16string& type, std::shared_ptr<rule_i>& rule) = 0;
    // The configuration properties (E_NOINTERFACE_ when it has none).
    virtual HRESULT properties(std::shared_ptr<configprops_i>& props) = 0;
};

class configdb_i {
public:
    virtual ~configdb_i() = default;
    virtual HRESULT open(int flags, const std::u16string& serverpath) = 0;
    virtual HRESULT close() = 0;
    virtual HRESULT rules(std::shared_ptr<ruledb_i>& rules) = 0;
};

class dirobject_i {
public:
    virtual ~dirobject_i() = default;
    virtual HRESULT getid(std::u16string& id) = 0;
    virtual HRESULT load() = 0;
    virtual HRESULT getproperty(const std::u16string& name, variant& value) = 0;
};

// Kinds: 0 user id, 1, 4, 6 further name look-ups, 5 Exchange
// distinguished name, 8 LDAP filter, 9 login in the local user database.
// Not found: S_FALSE_ with no object.
class dirsearch_i {
public:
    virtual ~dirsearch_i() = default;
    virtual HRESULT find(int kind, const std::u16string& text, std::shared_ptr<dirobject_i>& found) = 0;
};

class userdb_i {
public:
    virtual ~userdb_i() = default;
    virtual HRESULT open(int flags, const std::u16string& connection) = 0;
    virtual HRESULT close() = 0;
    virtual HRESULT search(std::shared_ptr<dirsearch_i>& search) = 0;
};

// What a factory makes for a user mode (1 Active Directory, 2 Exchange 5.5
// directory, 3 the local user database).
struct components {
    std::shared_ptr<configdb_i> config;
    std::shared_ptr<userdb_i> users;
};
using componentfactory = std::function<HRESULT(int usermode, components& out)>;
void setcomponentfactory(componentfactory factory);
HRESULT createcomponents(int usermode, components& out);

}  // namespace bxsetup
