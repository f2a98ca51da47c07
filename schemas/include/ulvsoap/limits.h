// Bounds of every SOAP exchange of the suite's clients: the largest answer
// read, and how long connecting, sending the request and reading the answer
// may take. No answer the suite reads comes near the size bound (the largest
// are lists of cover pages and job ids); a larger one is cut off and fails
// like a broken answer, before it can fill the memory.
#pragma once

#include <cstdint>

#include "ulvsoap/runtime.h"

namespace ulvsoap {

// The largest answer read, HTTP body and any single text in it.
inline constexpr std::uint64_t kMaxAnswerBytes = 16u * 1024 * 1024;
inline constexpr int kConnectSeconds = 30;
// The longest a send or a receive may make no progress.
inline constexpr int kStallSeconds = 60;
// The whole request, attachments included, must be sent within this time.
inline constexpr int kRequestSeconds = 600;

// Sets the bounds above on a context; call it after every soap_init of the
// context and before the call. The whole answer must then arrive within the
// context's recv_timeout (kStallSeconds unless changed afterwards), counted
// from the end of the request.
void boundExchange(struct soap* soap);

// Called by the calls once the request is sent: the answer's own deadline,
// and an answer with a Content-Length ends with its body (a body cut short
// fails at once instead of waiting for more; a plug-in of the context, gone
// with its next soap_done).
void beginAnswer(struct soap* soap);

}  // namespace ulvsoap
