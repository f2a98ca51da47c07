#include "outputpath.h"

#include "w32/error.h"
#include "w32/text.h"
#include "w32/userfile.h"

namespace bxpages {

bool samefile(const std::u16string& a, const std::u16string& b) {
    return w32::userfile::sameFile(w32::text::utf16ToUtf8(a), w32::text::utf16ToUtf8(b));
}

bool samefile(const char* a, const char* b) {
    if (!a || !b) return false;
    return samefile(w32::text::toWide(a), w32::text::toWide(b));
}

outputfile_c::outputfile_c(const char* path, const char* source, std::initializer_list<const char*> refused) {
    w32::userfile::Options options;
    if (source) options.source = w32::text::ansiToUtf8(source);
    for (const char* input : refused)
        if (input) options.ownFiles.push_back(w32::text::ansiToUtf8(input));
    open(w32::text::ansiToUtf8(path ? path : ""), options);
}

outputfile_c::outputfile_c(const std::u16string& path, const std::u16string& source,
                           std::initializer_list<std::u16string> refused) {
    w32::userfile::Options options;
    options.source = w32::text::utf16ToUtf8(source);
    for (const std::u16string& input : refused)
        if (!input.empty()) options.ownFiles.push_back(w32::text::utf16ToUtf8(input));
    open(w32::text::utf16ToUtf8(path), options);
}

void outputfile_c::open(const std::string& path, const w32::userfile::Options& options) {
    target_ = std::make_unique<w32::userfile::Target>(path, options);
    if (target_->ok()) work_ = w32::text::utf8ToUtf16(target_->workPath());
    else w32::SetLastError(target_->lastError());
}

outputfile_c::~outputfile_c() = default;

bool outputfile_c::ok() const { return target_->ok(); }

std::string outputfile_c::workutf8() const { return target_->workPath(); }

std::string outputfile_c::scratch(const std::string& name) const { return target_->scratchPath(name); }

bool outputfile_c::commit() {
    if (target_->commit()) return true;
    w32::SetLastError(target_->lastError());
    return false;
}

}  // namespace bxpages
