/*
 * Maps the gateway's result codes to text resources; sendErrorTextId handles 17 to 21 and passes
 * the rest to logonErrorTextId.
 */
#include "bxform/resultcodes.h"

#include "bxform/formresources.h"

namespace bxform {

w32::UINT logonErrorTextId(std::int32_t code, bool smtpGateway) {
    // The code is the index, so slot 0 merely fills the place: code 5 gives 4005, code 8 gives
    // 4009.
    static constexpr w32::UINT table[17] = {
        ids::kGatewayUnknownError, 4002, 4003, 4004, 4008, 4005, 4006, 4007, 4009,
        4010, 4011, 4012, 4013, 4014, 4015, 4016, 4017,
    };
    if (code == 4) return smtpGateway ? ids::kSendFailedSmtp : 4008;
    if (code >= 1 && code <= 16) return table[code];
    return ids::kGatewayUnknownError;
}

w32::UINT sendErrorTextId(std::int32_t code, bool smtpGateway) {
    switch (code) {
    case 17: return ids::kOnlineFailed;
    case 18: return ids::kReserved18;
    case 19: return ids::kOnlineRejected;
    case 20: return ids::kWsConnect;
    case 21: return ids::kWsRefused;
    default: return logonErrorTextId(code, smtpGateway);
    }
}

}  // namespace bxform
