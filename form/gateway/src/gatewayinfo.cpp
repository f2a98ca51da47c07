/*
 * Fills a gateway's info record with name and description, each cut to its field and
 * zero-terminated, a null text becoming an empty one.
 */
#include "cgw/gatewayinfo.h"

#include <cstring>

namespace cgw {
namespace {

template <std::size_t N>
void copyText(char (&field)[N], const char* text) {
    std::strncpy(field, text ? text : "", N - 1);
    field[N - 1] = 0;
}

}  // namespace

void describeGateway(GatewayInfoRecord* info, const char* name, const char* description) {
    if (!info) return;
    copyText(info->name, name);
    copyText(info->description, description);
}

}  // namespace cgw
