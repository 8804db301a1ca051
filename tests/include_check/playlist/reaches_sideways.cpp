// The play list including the disc editor beside it: the include check must report this
// line.
#include "skin/pointer.h"
#include "editor/editor.h"
