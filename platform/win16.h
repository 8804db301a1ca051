// The platform interface the player is written against: the Win16 calls it uses, under
// their own names, provided by this layer on Linux.
#pragma once

#include "platform/win16/types.h"
#include "platform/win16/user.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/mmsystem.h"
