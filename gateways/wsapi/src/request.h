// The pieces of a request built from a job record: the objects a request
// points at (kept for the call in a RequestStore), recipient and sender
// details, job options mapped to the schema's values, and files loaded
// whole for the SOAP layer to base64-encode while it writes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bxwsapi/calls.h"
#include "cgw/clientgateway.h"

namespace bxwsapi {

// Owns every object and value a request points at, until the call ends.
class RequestStore {
public:
    template <class T>
    T* make() {
        auto p = std::make_shared<T>();
        items_.push_back(p);
        return p.get();
    }
    template <class T>
    T* keep(T value) {
        auto p = std::make_shared<T>(std::move(value));
        items_.push_back(p);
        return p.get();
    }
    std::string* narrow(std::string_view ansi);           // ANSI text as the wire's UTF-8
    std::wstring* wide(const char16_t* text);             // UTF-16 (null: empty)
    std::wstring* wide(std::u16string_view text);

private:
    std::vector<std::shared_ptr<void>> items_;
};

// The service login record.
BxWs::ns2__BXUser* loginRecord(RequestStore& store);

// "ns2:UserDetails" of one recipient; every element present.
BxWs::ns2__UserDetails* recipientDetails(RequestStore& store, const RecipientRecord& recipient);
// All recipients in the job's order (always an array, possibly empty).
BxWs::ns2__ArrayOfUserDetails* recipientList(RequestStore& store, const SendMessageExRecord& job);
// "ns2:senderdetails": empty company, department and first name, the
// sender's name as last name, the e-mail when there is one.
BxWs::ns2__UserDetails* senderDetails(RequestStore& store, const char16_t* senderName,
                                      const std::optional<std::string>& email);

// Job priority to "ns2:FaxPriority": low 1, high 3, very high 4, anything else 2.
BxWs::ns2__FaxPriority faxPriority(std::int32_t priority);

// The last part of a path: the name the file travels under.
std::u16string fileNameOfPath(std::u16string_view path);

// A file read whole. code CGW_OK, or CGW_E_OPENATTACH (cannot be opened,
// sized or read whole; error holds the system error) or CGW_E_MEMORY.
struct LoadedFile {
    std::int32_t code = CGW_OK;
    int error = 0;
    std::size_t size = 0;       // the file's size
    std::size_t shortRead = 0;  // bytes read when fewer than the size came
    std::vector<unsigned char> bytes;
    enum class Stage { None, Open, Size, Memory, Read, Short } stage = Stage::None;
};
LoadedFile loadFile(const char16_t* path);

// "ns2:FileData" over bytes the caller keeps alive.
BxWs::ns2__FileData* fileData(RequestStore& store, std::u16string_view name, std::vector<unsigned char>& bytes);

}  // namespace bxwsapi
