// A player file reaching into the platform past its public header, and into a library
// under it: the include check must report both lines.
#include "platform/user/window.h"
#include <SDL.h>
