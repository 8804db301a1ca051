// Window classes: registration, lookup by name, class words.
#include <algorithm>
#include <list>
#include <strings.h>

#include "platform/user/window.h"
#include "platform/win16/user.h"

namespace korva::user {
namespace {

// A list, so that a window's class pointer stays valid when more classes are registered.
std::list<WindowClass>& classes() {
    // Built on the first call, so a class can be registered whatever order static objects are
    // constructed in.
    static std::list<WindowClass> list;
    return list;
}

}  // namespace

// The pointer refers to the record in the list and is good until that class is unregistered. A
// null name finds nothing.
WindowClass* findClass(LPCSTR name) {
    if (!name) return nullptr;
    for (WindowClass& c : classes())
        if (strcasecmp(c.name.c_str(), name) == 0) return &c;
    return nullptr;
}

}  // namespace korva::user

using namespace korva::user;

// One name can be held once, in any mix of case: with "Edit" registered, "EDIT" gets FALSE.
BOOL RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
    if (findClass(wc->lpszClassName)) return FALSE;
    WindowClass c;
    c.name = wc->lpszClassName;
    c.wc = *wc;
    c.wc.lpszClassName = nullptr;  // the name lives in c.name
    c.extra.assign(static_cast<size_t>(std::max(0, wc->cbClsExtra)), 0);
    classes().push_back(std::move(c));
    return TRUE;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    auto& list = classes();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (strcasecmp(it->name.c_str(), className) == 0) {
            list.erase(it);
            return TRUE;
        }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out) {
    WindowClass* c = findClass(className);
    if (!c || !out) return FALSE;
    *out = c->wc;
    // Points into the class record, so the caller may use the name only while the class stays
    // registered.
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

WORD GetClassWord(HWND hwnd, int index) {
    Window* w = win(hwnd);
    if (!w || !w->cls) return 0;
    if (index == GCW_HICON) return w->cls->wc.hIcon.value;
    if (index == GCW_HCURSOR) return w->cls->wc.hCursor.value;
    // Other indexes are byte offsets: with 4 extra bytes, index 2 reads the last word and index 3
    // gives 0, since 3 + 2 exceeds 4.
    return readExtra<WORD>(w->cls->extra, index);
}
