/*
 * Gathers what a fax needs and takes one gateway module through load, logon, send, logoff and
 * unload within a single call. The body and the configuration are read first, so an unreadable
 * body fails before a module is loaded. The records given to the gateway hold bare pointers into
 * local strings and vectors and into the object's data, all of which must stay unchanged until the
 * gateway returns. Exceptions from the gateway's calls are caught at each stage, so that the later
 * steps still run.
 */
#include "bxfaxapi/gatewaysend.h"

#include <algorithm>
#include <cstring>

#include "bxbook/gatewayloader.h"
#include "bxfaxapi/automationobject.h"
#include "cgw/gatewaybinder.h"
#include "cgw/records.h"
#include "textio/textreaderfactory.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "ulvhlps/text.h"
#include "w32/error.h"
#include "w32/format.h"
#include "w32/profile.h"
#include "w32/text.h"

namespace bxfaxapi {
namespace {

constexpr const char16_t* kClientKey = u"Software\\Ulv FAX & VOICE\\Brevonix client";
constexpr int kPathChars = 260;  // 259 and the terminator
constexpr int kNameChars = 255;  // 254 and the terminator

// A value that cannot be read comes back empty, which readGatewayConfig treats like a missing one
// and so tries the next source.
std::u16string registryText(ulvhlps::registry_c& key, const char16_t* name, int size) {
    std::vector<w32::WCHAR> buffer(static_cast<std::size_t>(size), 0);
    if (!key.getstring(name, buffer.data(), size)) return {};
    return std::u16string(w32::text::view(buffer.data()));
}

std::u16string iniOption(const char16_t* key, int size) {
    std::vector<w32::WCHAR> buffer(static_cast<std::size_t>(size), 0);
    w32::GetPrivateProfileStringW(u"Options", key, u"", buffer.data(), static_cast<w32::DWORD>(size), u"bxclient.ini");
    // Values from the ini file are trimmed, while registryText returns them as stored.
    ulvhlps::hlp_text::trimw(buffer.data());
    return std::u16string(w32::text::view(buffer.data()));
}

// clear() only resets the length, so the characters are overwritten first.
template <typename T>
void wipe(std::basic_string<T>& s) {
    std::fill(s.begin(), s.end(), T(0));
    s.clear();
}

// The part of a path after its last separator.
const char16_t* displayName(const std::u16string& path) {
    // Both kinds of slash separate: "C:\jobs\fax.tif" gives "fax.tif", and a path without any is
    // returned whole. The result points into path's own buffer and is valid only while path is
    // unchanged.
    std::size_t cut = path.find_last_of(u"/\\");
    return path.c_str() + (cut == std::u16string::npos ? 0 : cut + 1);
}

std::vector<CGWATTACH> attachmentArray(const std::vector<std::u16string>& paths) {
    std::vector<CGWATTACH> list;
    // The entries borrow their pointers from paths, so the loop must take each string by
    // reference; a copy would be gone after its turn. The caller keeps paths alive as long as the
    // list is in use.
    for (const auto& p : paths) {
        CGWATTACH a{};
        a.path = p.c_str();
        a.name = displayName(p);
        list.push_back(a);
    }
    return list;
}

std::u16string joinLines(const std::vector<std::u16string>& lines) {
    std::u16string text;
    // The last line gets its break too: a and b give "a\r\nb\r\n", and no lines give an empty
    // text.
    for (const auto& l : lines) text += l + u"\r\n";
    return text;
}

// The last gateway sent through stays mapped between sends, so that each send
// binds an already loaded module instead of mapping and unmapping it again
// (the form likewise keeps its gateway loaded). Another path replaces it.
void keepResident(const std::u16string& path) {
    static GatewayBinder resident;
    static std::u16string residentPath;
    if (residentPath == path && resident.loaded()) return;
    resident.Unload();
    // A failed load leaves residentPath empty, so the next send tries again.
    residentPath = resident.Load(path.c_str()) == 1 ? path : std::u16string();
}

}  // namespace

GatewayConfig readGatewayConfig(const std::string& programFolder) {
    GatewayConfig c;
    ulvhlps::registry_c user(ulvhlps::registry_c::currentuser);
    // Without the key all three items stay empty and fall through to the sources below. Each falls
    // back on its own, so a name from the registry can go with a password from the ini file.
    if (user.open(kClientKey, ulvhlps::registry_c::readaccess)) {
        c.path = registryText(user, u"clientgateway", kPathChars);
        if (c.path.empty()) c.path = registryText(user, u"client gateway", kPathChars);
        c.name = registryText(user, u"name", kNameChars);
        c.password = registryText(user, u"password", kNameChars);
        user.close();
    }
    if (c.path.empty()) c.path = bxbook::clientGatewayPath(w32::text::utf8ToUtf16(programFolder));
    if (c.name.empty()) c.name = iniOption(u"Name", kNameChars);
    if (c.password.empty()) c.password = iniOption(u"Password", kNameChars);
    return c;
}

bool readBodyLines(const std::u16string& path, std::vector<std::u16string>& lines) {
    lines.clear();
    CTextReader* reader = nullptr;
    if (OpenTextReader(path.c_str(), &reader) != w32::S_OK || !reader) return false;
    bool ok = true;
    while (!reader->IsEndOfFile()) {
        const w32::WCHAR* text = nullptr;
        int length = 0;
        // A read error leaves the loop by break and not by return, so that the reader is still
        // released. The lines read so far stay in the vector, and the caller must go by the
        // result.
        if (!reader->ReadLine(&text, &length)) {
            ok = false;
            break;
        }
        // The end of a file whose last line has its break is no line of its own.
        if (length == 0 && reader->IsEndOfFile() && !lines.empty()) break;
        lines.emplace_back(text, static_cast<std::size_t>(length));
    }
    reader->Release();
    return ok;
}

std::u16string plainMessageText(const CAutomationObject& object, const std::vector<std::u16string>& bodyLines) {
    const ApiProperties& p = object.props;
    // High resolution, cover page "std" and a schedule at 9:05 give ":: h, C=std, 09:05". The line
    // carries the hour and minute but not the date.
    std::u16string text = p.highres ? u":: h" : u":: n";
    if (!p.coverpage.empty()) text += u", C=" + p.coverpage;
    if (p.schedule) text += u", " + w32::text::utf8ToUtf16(w32::fmt::format("%02d:%02d", p.hour, p.minutes));
    text += u"\r\n\r\n";
    for (const auto& r : object.recipients()) {
        text += u":: ";
        // Empty fields are left out with their comma, and the fax number comes last: first name A,
        // company B and number 123 give ":: A, B, 123".
        for (const auto* field : {&r.firstName, &r.company, &r.lastName, &r.department})
            if (!field->empty()) text += *field + u", ";
        if (!r.email.empty()) text += w32::text::toWide(r.email, w32::CP_ACP) + u", ";
        text += w32::text::toWide(r.faxNumber, w32::CP_ACP) + u"\r\n";
    }
    text += u"\r\n";
    text += joinLines(bodyLines);
    return text;
}

bool sendThroughGateway(CAutomationObject& object) {
    const ApiProperties& p = object.props;
    IApiUi& ui = object.ui();
    if (object.attachments().size() > kMaxAttachments) {
        object.setLastError(CGW_E_TOOMANYFILES, true);
        return false;
    }
    std::vector<std::u16string> bodyLines;
    if (!object.bodyFile().empty() && !readBodyLines(object.bodyFile(), bodyLines)) {
        object.setLastError(CGW_E_OPENBODY, true);
        return false;
    }

    GatewayConfig config = readGatewayConfig(object.environment().programFolder);
    GatewayBinder gateway;
    // An empty path fails before Load is called. The binder's own warnings go through the
    // callback; the last error is set here.
    if (config.path.empty() ||
        gateway.Load(config.path.c_str(), [&ui](const std::u16string& caption, const std::u16string& text) {
            ui.gatewayWarning(caption, text);
        }) != 1) {
        object.setLastError(CGW_E_GENERIC, true);
        return false;
    }
    // This runs while gateway still holds the module, so the second binder's hold is in place
    // before gateway.Unload gives up the first.
    keepResident(config.path);

    // The buffer is half the stored length plus two units: 10 stored characters give 7.
    std::u16string clear(config.password.size() / 2 + 2, u'\0');
    ulvhlps::hlp_scrambler::unscramblestringw(config.password.c_str(), clear.data(), static_cast<int>(clear.size()));
    // Cuts the text at its terminator, so that the buffer's unused zeros are not converted as part
    // of the password.
    clear.resize(w32::text::length(clear.c_str()));
    std::string name = w32::text::fromWide(config.name, w32::CP_ACP);
    std::string password = w32::text::fromWide(clear, w32::CP_ACP);
    wipe(clear);
    // A gateway that offers neither kind of logon leaves this at CGW_OK and goes straight on to
    // the send.
    std::int32_t logon = CGW_OK;
    try {
        if (gateway.cgwGetCaps(CGW_CAP_LOGONEX))
            logon = gateway.cgwLogonEx(0, name.c_str(), password.c_str(), name.empty() && password.empty() ? 1 : 0);
        else if (gateway.cgwGetCaps(CGW_CAP_LOGON))
            logon = gateway.cgwLogon(0, name.c_str());
    } catch (...) {
        logon = CGW_E_EXCEPTION;
    }
    // Placed after the catch, so the password is wiped whether or not the gateway threw.
    wipe(password);
    // Whatever code the gateway gave, the object reports CGW_E_LOGON. The module is unbound
    // without a logoff, as no logon took place.
    if (logon != CGW_OK) {
        gateway.Unload();
        object.setLastError(CGW_E_LOGON, true);
        return false;
    }

    if (!p.silentmode) ui.sendingDialog(true);
    std::vector<CGWATTACH> attachments = attachmentArray(object.attachments());
    std::int32_t result = CGW_E_GENERIC;
    bool attempted = false;
    try {
        if (gateway.cgwGetCaps(CGW_CAP_SENDMESSAGEEX)) {
            bool bodyAsFile = gateway.cgwGetCaps(CGW_CAP_BODYFILE) != 0;
            // These locals are declared outside the job record because it only points to them;
            // they must last until cgwSendMessageEx returns.
            std::u16string bodyText = joinLines(bodyLines);
            std::string cover = w32::text::fromWide(p.coverpage, w32::CP_ACP);
            w32::SYSTEMTIME when{};
            std::vector<RecipientRecord> recipients;
            for (const auto& r : object.recipients()) {
                RecipientRecord rec{};
                cgw::setField(rec.firstName, r.firstName);
                cgw::setField(rec.company, r.company);
                cgw::setField(rec.faxNumber, r.faxNumber);
                cgw::setField(rec.lastName, r.lastName);
                cgw::setField(rec.department, r.department);
                cgw::setField(rec.email, r.email);
                cgw::setField(rec.voiceNumber, r.voiceNumber);
                recipients.push_back(rec);
            }
            // The record starts zeroed, and the flags tell the gateway which optional fields are
            // filled, so flag and pointer are set together.
            SendMessageExRecord job{};
            if (p.highres) job.flags |= CGW_F_HIGHRES;
            if (!p.subject.empty()) {
                job.flags |= CGW_F_SUBJECT;
                job.subject = p.subject.c_str();
            }
            // The test is on the path and not on the text, so an empty body file still sets a body
            // flag.
            if (!object.bodyFile().empty()) {
                job.flags |= bodyAsFile ? CGW_F_BODYFILE : CGW_F_BODYTEXT;
                job.body = bodyAsFile ? object.bodyFile().c_str() : bodyText.c_str();
            }
            if (!cover.empty()) {
                job.flags |= CGW_F_COVERPAGE;
                job.coverPage = cover.c_str();
            }
            if (p.schedule) {
                job.flags |= CGW_F_SCHEDULE;
                // Only date, hour and minute are filled; the remaining fields of when stay zero.
                when.wYear = static_cast<w32::WORD>(p.year);
                when.wMonth = static_cast<w32::WORD>(p.month);
                when.wDay = static_cast<w32::WORD>(p.day);
                when.wHour = static_cast<w32::WORD>(p.hour);
                when.wMinute = static_cast<w32::WORD>(p.minutes);
                job.schedule = &when;
            }
            job.recipientCount = static_cast<std::uint32_t>(recipients.size());
            job.recipients = recipients.empty() ? nullptr : recipients.data();
            job.attachmentCount = static_cast<std::uint32_t>(attachments.size());
            job.attachments = attachments.empty() ? nullptr : attachments.data();
            // Clears an earlier error without a box just before the call; a failure sets it again
            // below.
            object.setLastError(CGW_OK, false);
            attempted = true;
            result = gateway.cgwSendMessageEx(nullptr, &job);
        } else if (gateway.cgwGetCaps(CGW_CAP_SENDMESSAGE)) {
            // This record has no fields for recipients, resolution, cover page or time, so
            // plainMessageText writes them into the body.
            std::u16string text = plainMessageText(object, bodyLines);
            SendMessageRecord message{};
            message.subject = p.subject.c_str();
            message.body = text.c_str();
            message.attachmentCount = static_cast<std::uint32_t>(attachments.size());
            message.attachments = attachments.empty() ? nullptr : attachments.data();
            object.setLastError(CGW_OK, false);
            attempted = true;
            result = gateway.cgwSendMessage(nullptr, &message);
        }
    } catch (...) {
        result = CGW_E_EXCEPTION;
    }
    // Reached after an exception too, so the dialog does not stay open.
    if (!p.silentmode) ui.sendingDialog(false);
    // A gateway that takes no message at all is a generic failure too.
    if (!attempted && result != CGW_E_EXCEPTION) result = CGW_E_GENERIC;
    if (result != CGW_OK) object.setLastError(result, true);

    // The logoff also follows a refused send. An exception from it is dropped because the result
    // of the send is already settled.
    try {
        if (gateway.cgwGetCaps(CGW_CAP_LOGOFF)) gateway.cgwLogoff(0);
    } catch (...) {
    }
    gateway.Unload();
    return result == CGW_OK;
}

}  // namespace bxfaxapi
