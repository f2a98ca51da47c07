// For tests of readers handed a FIFO in a file's place: the call runs on a
// thread of its own and is waited for a generous while; a call still waiting
// then (stuck in the open or a read of the FIFO) is released by opening and
// closing the FIFO's other end until it returns, so that the test fails
// instead of hanging.
#pragma once

#include <functional>
#include <string>

namespace ulvtest {

// True when call returned without help from the FIFO's other end.
bool returnsWithoutPeer(const std::string& fifo, const std::function<void()>& call);

}  // namespace ulvtest
