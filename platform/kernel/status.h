// The one form a failure takes inside the platform and the title database: a code the
// caller can act on and a message a person reads. A call with nothing else to give returns
// a Status; a call that makes something returns a record of the thing and its `status`
// (a drive, a parsed sheet, an open file). Nothing throws: the caller looks. At the Win16
// surface (mci.cpp, cd_device.cpp) a failure becomes the MCIERROR the call returns, and
// its message goes to the log.
//
// The code is an errno unless the caller names its own enum; Code{} (0) is success and
// then the message is empty. A message says what failed and why, with the name the user
// knows it by ("\"disc.cue\", line 3: ..."), ready to print after "korva: ".
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace korva::kernel {

template <class Code = int>
struct Status {
    Code code{};
    std::string message;

    bool ok() const { return code == Code{}; }
    explicit operator bool() const { return ok(); }
};

// A failure with `code`, which must not be success; an errno of 0 (a call that failed
// without setting it) becomes EIO.
template <class Code>
Status<Code> failure(Code code, std::string message) {
    if constexpr (std::is_same_v<Code, int>)
        if (code == 0) code = EIO;
    return {code, std::move(message)};
}

// A failure whose message ends with the text of errno `error` ("...: No such file").
inline Status<> errnoFailure(int error, const std::string& what) {
    return failure(error, what + ": " + std::strerror(error == 0 ? EIO : error));
}

// The same failure with more said in front: "\"disc.cue\", " + "line 3: ...".
template <class Code>
Status<Code> prefixed(const std::string& front, Status<Code> status) {
    if (!status.ok()) status.message = front + status.message;
    return status;
}

}  // namespace korva::kernel
