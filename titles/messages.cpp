#include "titles/messages.h"

#include "titles/lookup.h"

void showDbFailure(HWND owner, DbResult result) {
    if (result.code != dbOk) MessageBox(owner, dbFailureText(result.code), nullptr, MB_OK);
}

void lookupDisc(HWND owner) {
    showDbFailure(owner, lookupDisc());
}
