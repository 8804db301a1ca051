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

// Starts the online lookup of the inserted disc (cdLookupOnline): `message` is posted to
// `window` when it is over. The services' addresses come from [Online] of KORVA.INI (keys
// MusicBrainz and Gnudb), the discs no service knew are kept in KORVA.MIS beside it.
// Returns the lookup's serial, 0 when none was started (as on the tests' virtual clock
// when the test names no service).
uint32_t startOnlineLookup(HWND window, UINT message);

// What online lookup `serial` found, saved as the entry of the inserted disc as
// takeDiscTexts saves a disc's own texts. True when an entry was saved.
bool takeOnlineTexts(uint32_t serial);
