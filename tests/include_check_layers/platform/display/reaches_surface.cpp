// A display file taking USER's part of the Win16 surface, and a USER file the whole
// surface with mmsystem's part: the include check must report both lines.
#include "platform/win16/user.h"
#include "platform/win16.h"
