// A platform file including the player: the include check must report this line.
#include "app/state.h"
