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

// The switch "OnlineLookup" of [Settings] in KORVA.INI: on unless it is there and 0.
uint16_t readOnlineSetting();

// The titles of a disc that the last lookup did not find, from where they come, in this
// order: the texts the disc carries (cdGetDiscText), then, with onlineLookup on, the
// online services (cdLookupOnline). What is found is saved as the disc's entry
// (titles/disc_texts.h) and the player's texts then hold it. The services' addresses come
// from [Online] of KORVA.INI (keys MusicBrainz and Gnudb); the discs that no service knew
// are kept in KORVA.MIS beside it. Returns the serial of the online lookup started, 0 when
// none was (as on the tests' virtual clock when the test names no service): `message` is
// posted to `window` when it is over, and takeOnlineTexts saves what it found. With window
// 0 the online lookup is over, and what it found saved, when this returns. `saved`, when
// not null, gets the result of the save. The user did not ask for this save, so the
// player does not show its failure.
uint32_t findDiscTitles(HWND window, UINT message, DbResult* saved);

// What online lookup `serial` found, saved as the entry of the inserted disc as its own
// texts are. True when an entry was saved.
bool takeOnlineTexts(uint32_t serial);
