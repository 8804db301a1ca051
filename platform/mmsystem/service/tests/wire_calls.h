// A request of the service's table made by hand over one connection, for the tests that
// talk to a service as a client does. A request that gets no reply fails the test and
// gives `failed`.
#pragma once

#include <gtest/gtest.h>

#include "platform/mmsystem/service/request.h"

namespace korva::cdd {

template <class Request>
typename Request::Reply ask(Connection* conn, const typename Request::Args& args,
                            typename Request::Reply failed = {}) {
    typename Request::Reply reply;
    CallStatus got = callService<Request>(conn, args, reply);
    EXPECT_EQ(got, CallStatus::Answered) << Request::name;
    return got == CallStatus::Answered ? reply : failed;
}

}  // namespace korva::cdd
