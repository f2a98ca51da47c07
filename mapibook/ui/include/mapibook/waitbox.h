// The box shown while the GUI thread waits for a contact source: after a
// moment, a modal "Reading the address book..." with Cancel over the active
// window. Cancel, Escape or closing the box gives the read up; the host's
// windows keep painting meanwhile and take input again once it has ended.
#pragma once

#include "mapibook/background.h"

namespace mapibook {

class WaitBox : public Waiting {
public:
    void wait(const WorkEnd& end, const std::function<void()>& stop) override;
};

}  // namespace mapibook
