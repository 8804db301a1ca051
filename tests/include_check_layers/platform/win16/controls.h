// A header of USER's part of the Win16 surface on USER's and the shared headers: not
// reported.
#pragma once
#include "platform/win16/types.h"
#include "platform/win16/user.h"
