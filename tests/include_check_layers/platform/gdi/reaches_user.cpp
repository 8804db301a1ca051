// A GDI file using a header of USER, above it, that needs nothing linked: the include
// check must report this line.
#include "platform/user/rects.h"
