// What a player file may include: the platform's public header, its error form and the
// player's ids.
#include "platform/win16.h"
#include "platform/kernel/status.h"
#include "resources/ids.h"
