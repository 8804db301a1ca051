// A player file reaching into the platform past its public header: the include check
// must report this line.
#include "platform/user/window.h"
