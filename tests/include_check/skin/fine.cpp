// What a player file may include: the platform's public header and the player's ids.
#include "platform/win16.h"
#include "resources/ids.h"
