// The dialog manager's record of each dialog window, and the calls the message box and
// the help viewer share with CreateDialog and DialogBox.
#pragma once

#include "platform/kernel/resources.h"
#include "platform/user/dialogs/layout.h"
#include "platform/win16/controls.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/gdi.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"

namespace korva::dlg {

struct DialogData {
    DLGPROC proc = nullptr;
    HFONT font;
    bool ownsFont = false;
    BaseUnits units;
    HWND focusSave;    // the control that had the focus when the dialog was last left
    UINT defId = 0;    // the default push button's id, 0 for none
    bool modal = false;  // run by runModal, which disabled the owner
    bool ended = false;
    int result = 0;
    bool messageBox = false;
    LONG msgResult = 0;  // DWL_MSGRESULT for classes without the extra bytes
};

DialogData* data(HWND hwnd);
bool isDialog(HWND hwnd);

// Creates the dialog of a template: window, controls, WM_SETFONT, WM_INITDIALOG and the
// first focus. `owner` is the parent of a WS_CHILD template, else the owner.
HWND createIndirect(HINSTANCE instance, const res::DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param,
                    bool messageBox = false);
// Shows the dialog and runs its modal loop with the owner disabled, until EndDialog;
// destroys it and gives the result.
int runModal(HWND dialog, HWND owner);
// The dialog procedure behind a FARPROC (a plain function or a MakeProcInstance token).
DLGPROC procFrom(FARPROC proc);

// Focus moves of the keyboard interface: the default push button follows the focus.
void focusControl(HWND dialog, HWND control);

}  // namespace korva::dlg
