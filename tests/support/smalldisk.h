// A small disk of a test's own, for runs on a full disk: a tmpfs of a given
// size mounted on a new folder of the test, in the test process's private
// mount namespace, and unmounted at the end.
#pragma once

#include <string>

namespace ulvtest {

// The process's own mount namespace, private, taken once: mounts made for a
// test stay in it. False where it cannot be had (not root, more than one
// thread).
bool privateMounts();

class SmallDisk {
public:
    // size as mount takes it ("64k"); folder must not exist yet.
    SmallDisk(const std::string& folder, const std::string& size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False where no mount could be made here: skip.
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace ulvtest
