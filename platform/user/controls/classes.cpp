// Registers the predefined control classes at layer start-up.
#include "platform/user/controls/procs.h"
#include "platform/user/window.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace korva::user {

namespace {

struct ControlClass {
    const char* name;
    WNDPROC proc;
    UINT style;
    LPCSTR cursor;
};

// Buttons and scroll bars take a quick second press as a press, so they want double
// clicks too (and answer them like a button-down).
const ControlClass kControlClasses[] = {
    {.name = "BUTTON", .proc = controls::buttonProc, .style = CS_DBLCLKS, .cursor = IDC_ARROW},
    // A static's DC may draw on its parent around it, as the system's statics could (the
    // player's LED clock draws figures a little wider than its static).
    {.name = "STATIC", .proc = controls::staticProc, .style = CS_PARENTDC, .cursor = IDC_ARROW},
    {.name = "SCROLLBAR", .proc = controls::scrollBarProc, .style = CS_DBLCLKS, .cursor = IDC_ARROW},
    {.name = "LISTBOX", .proc = controls::listBoxProc, .style = CS_DBLCLKS, .cursor = IDC_ARROW},
    {.name = "EDIT", .proc = controls::editProc, .style = CS_DBLCLKS, .cursor = IDC_IBEAM},
};

}  // namespace

void registerControlClasses() {
    for (const ControlClass& c : kControlClasses) {
        WNDCLASS wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc;
        wc.hCursor = LoadCursor(HINSTANCE(), c.cursor);
        wc.lpszClassName = c.name;
        RegisterClass(&wc);
    }
}

}  // namespace korva::user
