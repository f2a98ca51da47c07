// libtiff's messages silenced: the library reports by result only.
#pragma once

namespace bxpages {

void quietlibtiff();

}  // namespace bxpages
