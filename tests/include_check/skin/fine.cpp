// What a player file may include: the platform's public header, its error form, the
// player's ids, its own layer and the layers below it.
#include "platform/win16.h"
#include "platform/kernel/status.h"
#include "resources/ids.h"
#include "app/state.h"
#include "titles/lookup.h"
#include "titles/messages.h"
#include "skin/led.h"
