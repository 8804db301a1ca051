// Registers the predefined control classes at layer start-up.
#include "platform/user/window.h"

namespace korva::user {

void registerControlClasses() {}

}  // namespace korva::user
