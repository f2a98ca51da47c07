// In-memory stand-ins for the fax server's configuration database, rule
// database and user directory, holding exactly what the tests put in.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bxsetuphlp/components.h"

namespace setuptest {

using namespace bxsetup;

struct memrule : rule_i {
    std::u16string type;
    std::map<std::u16string, variant> props;
    std::vector<std::u16string> members;
    HRESULT putproperty(const std::u16string& n, const variant& v) override {
        props[n] = v;
        return 0;
    }
    HRESULT getproperty(const std::u16string& n, variant& v) override {
        auto it = props.find(n);
        v = it == props.end() ? variant{} : it->second;
        return 0;
    }
    HRESULT getmembers(std::shared_ptr<memberenum_i>& out) override;
    HRESULT addmember(const std::u16string& id) override {
        members.push_back(id);
        return 0;
    }
};

struct memuser {
    std::u16string id, cn, mail;
    std::vector<std::u16string> names;  // found by the name look-up kinds
    std::map<std::u16string, variant> more;  // further attributes
};

struct memdir : dirsearch_i {
    std::vector<memuser> users;
    std::vector<std::pair<int, std::u16string>> finds;  // every find asked
    HRESULT find(int kind, const std::u16string& text, std::shared_ptr<dirobject_i>& found) override;
};

struct memrules : ruledb_i, configprops_i {
    std::vector<std::shared_ptr<memrule>> rules;  // saved rules
    // The same by type, and by type + U+0001 + value.
    std::map<std::u16string, std::vector<std::shared_ptr<memrule>>> bytype;
    std::map<std::u16string, std::shared_ptr<memrule>> byvalue;
    void index(const std::shared_ptr<memrule>& r);
    std::map<std::u16string, variant> config;
    int saves = 0;
    HRESULT enumrules(const std::u16string& member, const std::u16string& filter,
                      std::shared_ptr<ruleenum_i>& out) override;
    HRESULT saverule(rule_i& rule, int) override;
    HRESULT createrule(const std::u16string& type, std::shared_ptr<rule_i>& out) override;
    HRESULT properties(std::shared_ptr<configprops_i>& out) override;
    HRESULT putproperty(const std::u16string& n, const variant& v) override {
        config[n] = v;
        return 0;
    }
    HRESULT getproperty(const std::u16string& n, variant& v) override {
        v = config.count(n) ? config[n] : variant{};
        return 0;
    }
    HRESULT save() override {
        ++saves;
        return 0;
    }
    std::shared_ptr<memrule> add(const std::u16string& type, const std::u16string& value,
                                 std::vector<std::u16string> members, const std::u16string& printer = u"");
};

// A factory's components: a configuration database over memrules and a
// user database over memdir; open answers `openresult`.
struct memcomponents {
    std::shared_ptr<memrules> rules = std::make_shared<memrules>();
    std::shared_ptr<memdir> dir = std::make_shared<memdir>();
    HRESULT openresult = 0;
    std::vector<std::u16string> opens;  // connection strings / paths given to open
    componentfactory factory();
};

}  // namespace setuptest
