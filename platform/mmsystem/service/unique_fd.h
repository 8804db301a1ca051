// A file descriptor owned once: move-only, closed by the destructor (the kernel's).
#pragma once

#include "platform/kernel/fd.h"

namespace korva::cdd {

using UniqueFd = kernel::Fd;

}  // namespace korva::cdd
