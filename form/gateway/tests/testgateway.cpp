// The test gateway: a client gateway whose answers the test sets and which
// writes down everything a host hands it.
//
// Set-up: the environment variable ULV_TESTGW_DIR names a folder. Each call
// reads "<dir>/config" (key=value lines, read again at every call):
//   name=, description=          what cgwGetInfo writes
//   caps=0,2,4,6,7,9             the capability indexes answered 1 (the default)
//   logon= logonex= logoff= send= sendex= addressbook=   result codes (default 0;
//                                a list "0,5" answers the calls in turn)
//   throw=1                      cgwSendMessageEx and cgwSendMessage throw
//   stall=<path>                 the sends answer only once the file is gone
//                                (at most 30 s), like a gateway whose peer stalls
//   notice=1                     cgwInitAddressBook sets the notice flag
//   contact=first|last|company|department|fax|email|voice   (repeatable) the
//                                contacts cgwAddressBook hands to the callback
//   addressbookerror=text        what cgwAddressBookError tells ("\n" a line end)
// Each call appends one JSON object on a line of "<dir>/calls.jsonl" with
// the call's name and every argument: the whole job of a send (flags,
// strings, schedule, extra record, recipients, attachments, and the bytes of
// a body file read during the call).
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cgw/clientgateway.h"
#include "cgw/records.h"
#include "w32/text.h"

namespace {

using json = nlohmann::json;

std::string folder() {
    const char* dir = std::getenv("ULV_TESTGW_DIR");
    return dir ? dir : "";
}

struct Config {
    std::map<std::string, std::string> values;
    std::vector<std::string> contacts;

    std::string get(const std::string& key, const std::string& fallback = "") const {
        auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }
    // A result code; "a,b,c" gives a to the first call, b to the second and
    // c to every later one (counted per key in the process).
    std::int32_t code(const std::string& key) const {
        static std::map<std::string, std::size_t> calls;
        std::vector<std::string> list;
        std::string part;
        std::istringstream in(get(key, "0"));
        while (std::getline(in, part, ',')) list.push_back(part);
        if (list.empty()) return 0;
        std::size_t n = calls[key]++;
        return std::atoi(list[n < list.size() ? n : list.size() - 1].c_str());
    }
};

Config readConfig() {
    Config c;
    std::ifstream in(folder() + "/config");
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "contact")
            c.contacts.push_back(value);
        else
            c.values[key] = value;
    }
    return c;
}

json wide(const char16_t* s) { return s ? json(w32::text::utf16ToUtf8(w32::text::view(s))) : json(nullptr); }
json narrow(const char* s) { return s ? json(std::string(s)) : json(nullptr); }

void record(const json& entry) {
    std::string dir = folder();
    if (dir.empty()) return;
    std::ofstream out(dir + "/calls.jsonl", std::ios::app);
    out << entry.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

void stall(const Config& c) {
    const std::string path = c.get("stall");
    if (path.empty()) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);  // until the test lets go
    while (std::filesystem::exists(path) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

json attachments(std::uint32_t count, const CGWATTACH* list) {
    json a = json::array();
    for (std::uint32_t i = 0; list && i < count; ++i)
        a.push_back({{"path", wide(list[i].path)}, {"name", wide(list[i].name)}});
    return a;
}

json recipient(const RecipientRecord& r) {
    return {{"firstName", w32::text::utf16ToUtf8(cgw::fieldText(r.firstName))},
            {"lastName", w32::text::utf16ToUtf8(cgw::fieldText(r.lastName))},
            {"company", w32::text::utf16ToUtf8(cgw::fieldText(r.company))},
            {"department", w32::text::utf16ToUtf8(cgw::fieldText(r.department))},
            {"faxNumber", cgw::fieldText(r.faxNumber)},
            {"email", cgw::fieldText(r.email)},
            {"voiceNumber", cgw::fieldText(r.voiceNumber)},
            {"reserved", r.reserved}};
}

std::string fileBytes(const char16_t* path, bool& exists) {
    std::ifstream in(w32::text::utf16ToUtf8(w32::text::view(path)), std::ios::binary);
    exists = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

}  // namespace

extern "C" {

CGW_EXPORT std::int32_t cgwGetCaps(std::int32_t index) {
    Config c = readConfig();
    std::set<int> caps;
    for (const auto& p : split(c.get("caps", "0,2,4,6,7,9"), ','))
        if (!p.empty()) caps.insert(std::atoi(p.c_str()));
    std::int32_t answer = caps.count(index) ? 1 : 0;
    record({{"call", "cgwGetCaps"}, {"index", index}, {"answer", answer}});
    return answer;
}

CGW_EXPORT void cgwGetInfo(GatewayInfoRecord* info) {
    Config c = readConfig();
    record({{"call", "cgwGetInfo"}});
    if (!info) return;
    cgw::setField(info->name, c.get("name", "TEST"));
    cgw::setField(info->description, c.get("description", "Test Gateway"));
}

CGW_EXPORT std::int32_t cgwLogon(std::int32_t reserved, const char* user) {
    record({{"call", "cgwLogon"}, {"reserved", reserved}, {"user", narrow(user)}});
    return readConfig().code("logon");
}

CGW_EXPORT std::int32_t cgwLogonEx(std::int32_t reserved, const char* user, const char* password,
                                   std::int32_t noCredentials) {
    record({{"call", "cgwLogonEx"},
            {"reserved", reserved},
            {"user", narrow(user)},
            {"password", narrow(password)},
            {"noCredentials", noCredentials}});
    return readConfig().code("logonex");
}

CGW_EXPORT std::int32_t cgwLogoff(std::int32_t reserved) {
    record({{"call", "cgwLogoff"}, {"reserved", reserved}});
    return readConfig().code("logoff");
}

CGW_EXPORT std::int32_t cgwSendMessage(w32::HWND owner, const SendMessageRecord* m) {
    Config c = readConfig();
    json e = {{"call", "cgwSendMessage"}, {"owner", reinterpret_cast<std::intptr_t>(owner)}};
    if (m) {
        e["reserved"] = m->reserved;
        e["subject"] = wide(m->subject);
        e["body"] = wide(m->body);
        e["attachmentCount"] = m->attachmentCount;
        e["attachmentsNull"] = m->attachments == nullptr;
        e["attachments"] = attachments(m->attachmentCount, m->attachments);
    }
    record(e);
    stall(c);
    if (c.get("throw") == "1") throw std::runtime_error("test gateway failure");
    return c.code("send");
}

CGW_EXPORT std::int32_t cgwSendMessageEx(w32::HWND owner, const SendMessageExRecord* job) {
    Config c = readConfig();
    json e = {{"call", "cgwSendMessageEx"}, {"owner", reinterpret_cast<std::intptr_t>(owner)}};
    if (job) {
        e["flags"] = job->flags;
        e["subject"] = wide(job->subject);
        e["body"] = wide(job->body);
        if ((job->flags & CGW_F_BODYFILE) && job->body) {
            bool exists = false;
            e["bodyFileBytes"] = fileBytes(job->body, exists);
            e["bodyFileExists"] = exists;
        }
        e["coverPage"] = narrow(job->coverPage);
        if (job->schedule) {
            const w32::SYSTEMTIME& t = *job->schedule;
            e["schedule"] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
        } else {
            e["schedule"] = nullptr;
        }
        e["senderName"] = wide(job->senderName);
        e["senderEmail"] = narrow(job->senderEmail);
        if (job->extra)
            e["extra"] = {{"priority", job->extra->priority},
                          {"billingCode", w32::text::utf16ToUtf8(cgw::fieldText(job->extra->billingCode))}};
        else
            e["extra"] = nullptr;
        json recips = json::array();
        for (std::uint32_t i = 0; job->recipients && i < job->recipientCount; ++i)
            recips.push_back(recipient(job->recipients[i]));
        e["recipientCount"] = job->recipientCount;
        e["recipients"] = recips;
        e["attachmentCount"] = job->attachmentCount;
        e["attachments"] = attachments(job->attachmentCount, job->attachments);
    }
    record(e);
    stall(c);
    if (c.get("throw") == "1") throw std::runtime_error("test gateway failure");
    return c.code("sendex");
}

CGW_EXPORT std::int32_t cgwAddressBook(w32::HWND parent, void* context, RecipientCallback callback) {
    Config c = readConfig();
    record({{"call", "cgwAddressBook"}, {"parent", reinterpret_cast<std::intptr_t>(parent)},
            {"contacts", c.contacts.size()}});
    if (!callback) return CGW_E_NOCALLBACK;
    for (const auto& line : c.contacts) {
        auto f = split(line, '|');
        f.resize(7);
        RecipientRecord r{};
        cgw::setField(r.firstName, w32::text::utf8ToUtf16(f[0]));
        cgw::setField(r.lastName, w32::text::utf8ToUtf16(f[1]));
        cgw::setField(r.company, w32::text::utf8ToUtf16(f[2]));
        cgw::setField(r.department, w32::text::utf8ToUtf16(f[3]));
        cgw::setField(r.faxNumber, f[4]);
        cgw::setField(r.email, f[5]);
        cgw::setField(r.voiceNumber, f[6]);
        if (!callback(&r, context)) return CGW_E_ABORTED;
    }
    return c.code("addressbook");
}

CGW_EXPORT const char* cgwAddressBookError() {
    static std::string text;
    text.clear();
    const std::string configured = readConfig().get("addressbookerror");
    for (std::size_t i = 0; i < configured.size(); ++i) {
        if (configured.compare(i, 2, "\\n") == 0) {
            text += '\n';
            ++i;
        } else {
            text += configured[i];
        }
    }
    return text.c_str();
}

CGW_EXPORT void cgwInitAddressBook(std::int32_t* notice, std::int32_t mobile) {
    Config c = readConfig();
    record({{"call", "cgwInitAddressBook"}, {"notice", notice ? json(*notice) : json(nullptr)}, {"mobile", mobile}});
    if (notice && c.get("notice") == "1") *notice = 1;
}

}  // extern "C"
