/*
 * Turns job records, settings and files into the objects a SOAP request points at. The builders
 * allocate through a RequestStore, so the raw pointers they return are valid only as long as that
 * store lives. Narrow text becomes UTF-8 strings and UTF-16 text becomes wide strings. File bytes
 * are not owned by the store: loadFile returns them in a LoadedFile, and fileData points into a
 * vector that the caller must keep.
 */
#include "request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>

#include "ulvsoap/wire_text.h"
#include "settings.h"
#include "w32/text.h"

namespace bxwsapi {

std::string* RequestStore::narrow(std::string_view ansi) { return keep(ulvsoap::toWire(ansi)); }

std::wstring* RequestStore::wide(const char16_t* text) { return wide(w32::text::view(text)); }

std::wstring* RequestStore::wide(std::u16string_view text) { return keep(ulvsoap::toWide(text)); }

BxWs::ns2__BXUser* loginRecord(RequestStore& store) {
    ServiceLogin login = readServiceLogin();
    auto* user = store.make<BxWs::ns2__BXUser>();
    user->Email = store.narrow(login.email);
    user->Password = store.narrow(login.password);
    return user;
}

namespace {

template <std::size_t N>
std::string_view field(const char (&f)[N]) {
    // Stops at the first zero or at the end of the array, so a field filled to its last character
    // needs no terminator. The view points into the record and copies nothing.
    std::size_t n = 0;
    while (n < N && f[n]) ++n;
    return {f, n};
}

template <std::size_t N>
std::u16string_view field(const char16_t (&f)[N]) {
    std::size_t n = 0;
    while (n < N && f[n]) ++n;
    return {f, n};
}

}  // namespace

BxWs::ns2__UserDetails* recipientDetails(RequestStore& store, const RecipientRecord& r) {
    auto* d = store.make<BxWs::ns2__UserDetails>();
    d->Company = store.wide(field(r.company));
    d->Department = store.wide(field(r.department));
    d->Email = store.narrow(field(r.email));
    d->FaxNumber = store.narrow(field(r.faxNumber));
    d->FirstName = store.wide(field(r.firstName));
    d->LastName = store.wide(field(r.lastName));
    // All three numbers share one string object, so a later change through one pointer would show
    // in the others.
    d->PhoneNumber = d->FaxNumber;
    d->SMSNumber = d->FaxNumber;
    return d;
}

BxWs::ns2__ArrayOfUserDetails* recipientList(RequestStore& store, const SendMessageExRecord& job) {
    auto* list = store.make<BxWs::ns2__ArrayOfUserDetails>();
    // A null array gives an empty list, whatever the count says.
    if (job.recipients)
        for (std::uint32_t i = 0; i < job.recipientCount; ++i)
            list->UserDetails.push_back(recipientDetails(store, job.recipients[i]));
    return list;
}

BxWs::ns2__UserDetails* senderDetails(RequestStore& store, const char16_t* senderName,
                                      const std::optional<std::string>& email) {
    auto* d = store.make<BxWs::ns2__UserDetails>();
    d->Company = store.wide(u"");
    d->Department = store.wide(u"");
    d->FirstName = store.wide(u"");
    d->LastName = store.wide(senderName);
    if (email) d->Email = store.narrow(*email);
    return d;
}

BxWs::ns2__FaxPriority faxPriority(std::int32_t priority) {
    switch (priority) {
        case CGW_P_LOW: return BxWs::ns2__FaxPriority__Low;
        case CGW_P_HIGH: return BxWs::ns2__FaxPriority__High;
        case CGW_P_VERYHIGH: return BxWs::ns2__FaxPriority__VeryHigh;
        default: return BxWs::ns2__FaxPriority__Normal;
    }
}

std::u16string fileNameOfPath(std::u16string_view path) {
    // Either separator counts: "out/may\fax.pdf" gives "fax.pdf". A path without one is returned
    // whole, and one that ends in a separator gives an empty name.
    const std::size_t slash = path.find_last_of(u"/\\");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

LoadedFile loadFile(const char16_t* path) {
    LoadedFile f;
    // Clears the bytes so that a failed load never hands out part of a file. Callers pass errno as
    // an argument, so it is read before the descriptor is closed and could change it.
    auto fail = [&f](LoadedFile::Stage stage, std::int32_t code, int error) {
        f.stage = stage;
        f.code = code;
        f.error = error;
        f.bytes.clear();
        return std::move(f);
    };
    const std::string name = w32::text::utf16ToUtf8(w32::text::view(path));
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(LoadedFile::Stage::Open, CGW_E_OPENATTACH, errno);
    // Closes the descriptor on each return below, failures included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    // Sizes are 32-bit byte counts on the wire.
    if (::fstat(fd, &st) != 0) return fail(LoadedFile::Stage::Size, CGW_E_OPENATTACH, errno);
    // EISDIR is reported for whatever is not a regular file, a pipe or device as much as a
    // directory.
    if (!S_ISREG(st.st_mode)) return fail(LoadedFile::Stage::Size, CGW_E_OPENATTACH, EISDIR);
    // The size later goes into an int, so with a 32-bit int the largest file accepted is
    // 2147483646 bytes.
    if (st.st_size >= INT_MAX) return fail(LoadedFile::Stage::Size, CGW_E_OPENATTACH, EFBIG);
    const auto size = static_cast<std::size_t>(st.st_size);
    f.size = size;
    try {
        f.bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return fail(LoadedFile::Stage::Memory, CGW_E_MEMORY, ENOMEM);
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, f.bytes.data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(LoadedFile::Stage::Read, CGW_E_OPENATTACH, errno);
        }
        // The file ended before the size fstat gave, for instance because it was cut meanwhile;
        // the check below reports that as Short, with no system error.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done != size) {
        f.shortRead = done;
        return fail(LoadedFile::Stage::Short, CGW_E_OPENATTACH, 0);
    }
    return f;
}

BxWs::ns2__FileData* fileData(RequestStore& store, std::u16string_view name, std::vector<unsigned char>& bytes) {
    auto* file = store.make<BxWs::ns2__FileData>();
    auto* data = store.make<BxWs::xsd__base64Binary>();
    // No copy is made: resizing or destroying the vector before the request has been written would
    // leave this pointer dangling.
    data->__ptr = bytes.data();
    data->__size = static_cast<int>(bytes.size());
    file->Data = data;
    file->Filename = store.wide(name);
    return file;
}

}  // namespace bxwsapi
