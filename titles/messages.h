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

// For a disc that the last lookup did not find: the texts the disc carries (cdGetDiscText)
// saved as its entry (titles/disc_texts.h). True when an entry was saved; the player's
// texts then hold it. A disc without texts, or a database that cannot be written, leaves
// the texts as the lookup set them: the user did not ask for this save, so its failure is
// not shown.
bool takeDiscTexts();
