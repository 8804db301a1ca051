// The title database as the player's windows use it: a failure is shown to the user in a
// message box owned by the window, with no caption of its own and an OK button.
#pragma once

#include "platform/win16.h"
#include "titles/db_files.h"

// Looks the inserted disc up (titles/lookup.h); "Can't Open Datafile" when the files
// cannot be opened.
void lookupDisc(HWND owner);

// Shows the text of a failed save, search or delete; nothing for dbOk.
void showDbFailure(HWND owner, DbResult result);
