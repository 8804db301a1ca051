// A parent window that records what its controls send it, for the control tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/harness.h"
#include "platform/win16.h"

namespace korva::user::controls::testing {

struct Note {
    UINT msg;
    WPARAM wParam;
    WORD lo, hi;  // of lParam
    // WM_DRAWITEM: a copy of the request's fields.
    UINT ctlType = 0, itemAction = 0, itemState = 0;
    RECT rcItem{};
    HWND hwndItem;
    // WM_COMMAND from a list box: its selection when the notice came.
    int selection = -2;
};

inline std::vector<Note> notes;
// Controls with ids from here to 399 are list boxes: their notices record the selection.
constexpr WPARAM kListIds = 300;
// WM_CTLCOLOR: the parent's answer (0: pass to DefWindowProc).
inline COLORREF ctlText = 0, ctlBack = 0;
inline HBRUSH ctlBrush;

inline LRESULT parentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        Note n{msg, wp, LOWORD(lp), HIWORD(lp)};
        if (wp >= kListIds && wp < kListIds + 100)
            n.selection = static_cast<int>(SendMessage(HWND(LOWORD(lp)), LB_GETCURSEL, 0, 0));
        notes.push_back(n);
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_LBUTTONDOWN:
    case WM_TIMER:
        notes.push_back(Note{msg, wp, LOWORD(lp), HIWORD(lp)});
        return 0;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        Note n{msg, wp, 0, 0};
        n.ctlType = d->CtlType;
        n.itemAction = d->itemAction;
        n.itemState = d->itemState;
        n.rcItem = d->rcItem;
        n.hwndItem = d->hwndItem;
        notes.push_back(n);
        // Paint the button red when selected, blue otherwise, at the DC's origin.
        HBRUSH b = CreateSolidBrush((d->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
        FillRect(d->hDC, &d->rcItem, b);
        DeleteObject(b);
        return TRUE;
    }
    case WM_CTLCOLOR:
        if (!ctlBrush) break;
        SetTextColor(HDC(wp), ctlText);
        SetBkColor(HDC(wp), ctlBack);
        return ctlBrush.value;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(RGB(0, 128, 128));
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    }
    return DefWindowProc(h, msg, wp, lp);
}

// The parent sits at (100, 100), 400 x 300, without a frame: its client coordinates are
// the screen's less 100.
constexpr int kParentX = 100, kParentY = 100;

inline HWND makeParent() {
    WNDCLASS wc{};
    wc.lpfnWndProc = parentProc;
    wc.lpszClassName = "ControlParent";
    RegisterClass(&wc);
    return CreateWindow("ControlParent", "", WS_POPUP | WS_VISIBLE, kParentX, kParentY, 400, 300, 0, 0, 0, nullptr);
}

inline HWND makeControl(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
                        int id) {
    return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, HMENU(id), 0, nullptr);
}

inline std::vector<Note> notesOf(UINT msg) {
    std::vector<Note> out;
    for (const Note& n : notes)
        if (n.msg == msg) out.push_back(n);
    return out;
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        notes.clear();
        ctlBrush = HBRUSH();
    }
    void TearDown() override {
        if (ctlBrush && h) h->call([] { DeleteObject(ctlBrush); });
        ctlBrush = HBRUSH();
    }
    // Starts the program with a parent and runs `setup` (which makes the controls).
    void start(std::function<void(HWND)> setup) {
        h = std::make_unique<korva::testing::Harness>(korva::testing::messageLoop([this, setup] {
            parent = makeParent();
            setup(parent);
        }));
    }
    // Screen point of a control's client point.
    POINT at(HWND control, int x, int y) {
        RECT r = h->windowRect(control);
        return POINT{static_cast<int16_t>(r.left + x), static_cast<int16_t>(r.top + y)};
    }
    LRESULT send(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
        LRESULT r = 0;
        h->call([&] { r = SendMessage(w, msg, wp, lp); });
        return r;
    }
    std::unique_ptr<korva::testing::Harness> h;
    HWND parent;
};

}  // namespace korva::user::controls::testing
