// A fresh folder for one test inside the sandbox (under $ULV_ROOT), removed
// again at the end, and small file tools for the file tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ulvhlps::testing {

class TestFolder {
public:
    TestFolder() {
        // mkdtemp writes the final name over the six X in place, so it needs a writable string.
        // ULV_ROOT must be set. If the folder cannot be made, dir_ stays empty.
        std::string tmpl = std::string(std::getenv("ULV_ROOT")) + "/t-XXXXXX";
        if (char* made = mkdtemp(tmpl.data())) dir_ = made;
    }
    ~TestFolder() {
        std::error_code ec;
        // Gives the owner's rights back first, since a folder that a test has locked could not be
        // emptied. The iterator enters a folder only after this body has run for it. Links are
        // skipped because the change would reach their target.
        for (auto& e : std::filesystem::recursive_directory_iterator(dir_, ec))
            if (!e.is_symlink()) std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                                              std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    // A copy would remove the same folder a second time.
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& relative) const { return dir_ + "/" + relative; }

private:
    std::string dir_;
};

// Makes missing parent folders and replaces an existing file. The stream is a temporary, so the
// file is closed when the statement ends.
inline void writebytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as empty; present tells the two apart.
inline std::string readbytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// lstat does not follow links, so a dangling link counts as present.
inline bool present(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Both convert unit by unit without decoding, so they suit ASCII text only.
inline std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline std::string ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

}  // namespace ulvhlps::testing
