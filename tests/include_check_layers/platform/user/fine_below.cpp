// What a USER file may include: its own headers, the layers below and their part of the
// Win16 surface.
#include "platform/display/input.h"
#include "platform/gdi/window_dc.h"
#include "platform/kernel/clock.h"
#include "platform/user/rects.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/keys.h"
#include "platform/win16/user.h"
