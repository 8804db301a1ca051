// A request of the table sent over a client's connection, its reply decoded whole: the one
// way the client backend and the tests call the service.
#pragma once

#include <vector>

#include "platform/mmsystem/service/connection.h"
#include "platform/mmsystem/service/ops.h"

namespace korva::cdd {

enum class CallStatus {
    Answered,  // `reply` holds the service's answer
    Unknown,   // the service does not know the request (it speaks an older version)
    Late,      // no answer in time: the service is not answering, for now
    Failed,    // no answer: the service has gone, or its answer was not the request's reply
};

template <class Request>
CallStatus callService(Connection* conn, const typename Request::Args& args, typename Request::Reply& reply,
                       std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kCallTimeout) {
    if (!conn) return CallStatus::Failed;
    // A service of an older version is not sent what it does not know.
    if (Request::version > conn->version()) return CallStatus::Unknown;
    Writer w;
    put(w, args);
    std::vector<uint8_t> body;
    Connection::Answer answer = conn->call(Request::number, w, body, deadline);
    if (answer == Connection::Answer::Unknown) return CallStatus::Unknown;
    if (answer == Connection::Answer::Late) return CallStatus::Late;
    if (answer != Connection::Answer::Reply) return CallStatus::Failed;
    Reader r(body);
    return getWhole(r, reply) ? CallStatus::Answered : CallStatus::Failed;
}

}  // namespace korva::cdd
