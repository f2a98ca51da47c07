/*
 * Keeps a rule database and a user directory in memory for tests, behind the same component
 * interfaces the real ones use. The factory of memcomponents makes configuration and user
 * components that refer back to it; they record what was opened and hand out its shared rules and
 * directory. Rules are stored once and indexed by type and by value, and searches are logged so
 * that a test can check them.
 */
#include "memorydb.h"

namespace setuptest {
namespace {

struct memberlist : memberenum_i {
    std::vector<std::u16string> ids;
    std::size_t at = 0;
    HRESULT next(std::u16string& id) override {
        if (at >= ids.size()) return S_FALSE_;
        id = ids[at++];
        return 0;
    }
    HRESULT reset() override {
        at = 0;
        return 0;
    }
};

// The items are the stored rules themselves, not copies, so a change made through an enumeration
// shows in the database. At the end next gives S_FALSE_ and leaves r as it was.
struct rulelist : ruleenum_i {
    std::vector<std::shared_ptr<rule_i>> items;
    std::size_t at = 0;
    HRESULT next(std::shared_ptr<rule_i>& r) override {
        if (at >= items.size()) return S_FALSE_;
        r = items[at++];
        return 0;
    }
    HRESULT reset() override {
        at = 0;
        return 0;
    }
};

// Carries its own copy of the user. An unknown property succeeds with an empty variant, and cn and
// mail hide entries of the same name in more.
struct memobject : dirobject_i {
    memuser user;
    HRESULT getid(std::u16string& id) override {
        id = user.id;
        return 0;
    }
    HRESULT load() override { return 0; }
    HRESULT getproperty(const std::u16string& n, variant& v) override {
        if (n == u"cn") v = user.cn;
        else if (n == u"mail") v = user.mail;
        else if (user.more.count(n)) v = user.more[n];
        else v = variant{};
        return 0;
    }
};

}  // namespace

// Hands out a copy of the member list, so later changes to the rule do not disturb a running
// enumeration.
HRESULT memrule::getmembers(std::shared_ptr<memberenum_i>& out) {
    auto l = std::make_shared<memberlist>();
    l->ids = members;
    out = l;
    return 0;
}

HRESULT memdir::find(int kind, const std::u16string& text, std::shared_ptr<dirobject_i>& found) {
    // Recorded before the search, so misses are logged too: a name that only matches in names
    // leaves kinds 0 and 1 here after resolvetouserid.
    finds.emplace_back(kind, text);
    found.reset();
    for (auto& u : users) {
        // Kind 0 compares the id; the other kinds all compare names exactly, so an LDAP filter
        // matches only if its whole text is listed there.
        bool hit = kind == 0 ? u.id == text : false;
        if (kind != 0)
            for (auto& n : u.names)
                if (n == text) hit = true;
        if (hit) {
            auto o = std::make_shared<memobject>();
            o->user = u;
            found = o;
            return 0;
        }
    }
    return S_FALSE_;
}

HRESULT memrules::enumrules(const std::u16string& member, const std::u16string& filter,
                            std::shared_ptr<ruleenum_i>& out) {
    auto l = std::make_shared<rulelist>();
    std::u16string type = filter, value;
    bool byvalue = false;
    // A filter with the 0x01 separator asks for one value. The character after the separator is
    // skipped as well, hence sep + 2, so at least one must follow or substr throws.
    if (auto sep = filter.find(u'\x0001'); sep != std::u16string::npos) {
        type = filter.substr(0, sep);
        value = filter.substr(sep + 2);
        byvalue = true;
    }
    if (byvalue) {
        // A look-up by value ignores member, and a miss is an empty list with success. The local
        // flag hides the map of the same name, hence this->.
        auto it = this->byvalue.find(type + u"\x0001" + value);
        if (it != this->byvalue.end()) l->items.push_back(it->second);
        out = l;
        return 0;
    }
    for (auto& r : bytype[type]) {
        // An empty member selects all rules of the type.
        if (!member.empty()) {
            bool has = false;
            for (auto& m : r->members) has = has || m == member;
            if (!has) continue;
        }
        l->items.push_back(r);
    }
    out = l;
    return 0;
}

HRESULT memrules::saverule(rule_i& rule, int) {
    ++saves;
    // A rule is recognised by its address: a stored one was edited in place and needs only the
    // count. Others are copied in, and the cast requires them to be memrule objects.
    for (auto& r : rules)
        if (r.get() == &rule) return 0;
    auto* m = static_cast<memrule*>(&rule);
    rules.push_back(std::make_shared<memrule>(*m));
    index(rules.back());
    return 0;
}

// The new rule is not in the database until saverule stores it.
HRESULT memrules::createrule(const std::u16string& type, std::shared_ptr<rule_i>& out) {
    auto r = std::make_shared<memrule>();
    r->type = type;
    r->props[u"ObjectFlags"] = std::int32_t{0};
    out = r;
    return 0;
}

HRESULT memrules::properties(std::shared_ptr<configprops_i>& out) {
    // Aliases an empty shared_ptr, so the result points to this object without owning it; the
    // memrules must outlive it.
    out = std::shared_ptr<configprops_i>(std::shared_ptr<memrules>(), this);
    return 0;
}

std::shared_ptr<memrule> memrules::add(const std::u16string& type, const std::u16string& value,
                                       std::vector<std::u16string> members, const std::u16string& printer) {
    auto r = std::make_shared<memrule>();
    r->type = type;
    r->props[u"ObjectValue"] = value;
    r->props[u"ObjectFlags"] = std::int32_t{printer.empty() ? 0 : 0x100};
    if (!printer.empty()) r->props[u"AP_Assign"] = printer;
    r->members = std::move(members);
    rules.push_back(r);
    index(r);
    return r;
}

// The keys are taken now, so type and ObjectValue must be set before. Two rules with the same type
// and value both stay in bytype, but byvalue keeps the later one.
void memrules::index(const std::shared_ptr<memrule>& r) {
    bytype[r->type].push_back(r);
    if (auto* v = std::get_if<std::u16string>(&r->props[u"ObjectValue"])) byvalue[r->type + u"\x0001" + *v] = r;
}

namespace {

struct memconfig : configdb_i {
    memcomponents* owner;
    HRESULT open(int, const std::u16string& path) override {
        owner->opens.push_back(path);
        // The directory's open gives the same openresult, so a negative one already stops
        // bxulvdbptr_c::init here.
        return owner->openresult;
    }
    HRESULT close() override { return 0; }
    HRESULT rules(std::shared_ptr<ruledb_i>& out) override {
        out = owner->rules;
        return 0;
    }
};

struct memusers : userdb_i {
    memcomponents* owner;
    HRESULT open(int, const std::u16string& cs) override {
        owner->opens.push_back(cs);
        return owner->openresult;
    }
    HRESULT close() override { return 0; }
    HRESULT search(std::shared_ptr<dirsearch_i>& out) override {
        out = owner->dir;
        return 0;
    }
};

}  // namespace

// The function and the components it makes hold a plain pointer to this object, which must outlive
// them. Repeated calls share the same rules and directory.
componentfactory memcomponents::factory() {
    return [this](int, components& out) {
        auto c = std::make_shared<memconfig>();
        c->owner = this;
        auto u = std::make_shared<memusers>();
        u->owner = this;
        out.config = c;
        out.users = u;
        return HRESULT{0};
    };
}

}  // namespace setuptest
