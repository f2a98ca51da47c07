// A test that must run in a process of its own (under an address-space
// limit, say) runs again as a child of the test program: the same program
// filtered to that one test, with ULV_CHILD_RUN set so the test knows it is
// the child. Every wait is bounded.
#pragma once

#include <cstdint>
#include <string>

namespace loopback {

struct ChildResult {
    bool exited = false;  // false: it did not start, was killed or ran over 180 s
    int code = -1;        // its exit status (0: the test passed)
    long peakRssKb = 0;   // its peak resident memory
};

// Runs this program with --gtest_filter=<test> in a child and waits for it.
ChildResult rerunInChild(const std::string& test);
// Whether this process is such a child.
bool inChild();
// Limits this process's address space to its size now plus `extraBytes`.
void limitAddressSpace(std::uint64_t extraBytes);

}  // namespace loopback
