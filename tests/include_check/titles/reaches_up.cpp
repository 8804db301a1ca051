// The title database including its message boxes, the layer above it: the include check
// must report this line.
#include "app/state.h"
#include "titles/messages.h"
