// MessageBox: a modal box with an icon, the text and its buttons, owner disabled.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/display/input.h"
#include "platform/user/dialogs/dialog_data.h"
#include "platform/user/dialogs/msgbox_icons.h"
#include "platform/user/dialogs/msgbox_state.h"
#include "platform/user/session_end.h"
#include "platform/user/window.h"
#include "platform/user/rects.h"

using korva::user::rectOf;
using korva::user::pointOf;

namespace korva::msgbox {
namespace {

// Shows message boxes and keeps a record of them that other code can read. MessageBox measures the
// text, creates an empty dialog, adds the buttons by hand, records the box in `open` and
// `history`, and runs the modal loop. Meanwhile boxProc paints the box and checks commands against
// that record. The functions current, shown and press let a caller look at the boxes and click a
// button by its id. The mutex guards both lists and is held just to copy or change them, never
// while messages are sent or input is pushed.
constexpr int kMargin = 16;
constexpr int kIcon = 32;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 12;

// The Info part is also copied to the history; textRect is in client coordinates and is used for
// painting alone.
struct Box {
    Info info;
    RECT textRect{};
    bool hasIcon = false;
};

std::mutex lock;
std::vector<Box> open;  // innermost last
// Keeps closed boxes too and grows until clearShown is called.
std::vector<Info> history;

// Call with the lock held and drop the pointer before letting go of it: a nested box can make the
// vector move its elements.
Box* boxOf(HWND hwnd) {
    for (Box& b : open)
        if (b.info.hwnd == hwnd) return &b;
    return nullptr;
}

struct ButtonSpec {
    int id;
    const char* text;
};

// The order here is the order on screen and the one that the default-button index counts in. The
// list is never empty, which MessageBox relies on when it takes size() - 1.
std::vector<ButtonSpec> buttonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default: return {{IDOK, "OK"}};
    }
}

// The box asks its owner for its colours (CTLCOLOR_MSGBOX), as controls ask their parent.
LRESULT askOwner(HWND box, HDC dc) {
    HWND owner = GetWindow(box, GW_OWNER);
    if (!owner || !IsWindow(owner)) return 0;
    return SendMessage(owner, WM_CTLCOLOR, dc.value, MAKELPARAM(box.value, CTLCOLOR_MSGBOX));
}

void paintBox(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    std::string text;
    RECT tr{};
    bool icon = false;
    UINT type = 0;
    {
        // The record is copied out because the WM_CTLCOLOR below may run the owner's code, which
        // could open another box and need the lock.
        std::lock_guard<std::mutex> g(lock);
        if (Box* b = boxOf(hwnd)) {
            text = b->info.text;
            tr = b->textRect;
            icon = b->hasIcon;
            type = b->info.type;
        }
    }
    // The window colours are set first; the message then runs through boxProc to the owner, which
    // may change them on the same DC.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SendMessage(hwnd, WM_CTLCOLOR, dc.value, MAKELPARAM(hwnd.value, CTLCOLOR_MSGBOX));
    if (icon) drawIcon(dc, kMargin, kMargin, type);
    HFONT old = SelectObject(dc, HFONT(GetStockObject(SYSTEM_FONT)));
    SetBkMode(dc, OPAQUE);
    DrawText(dc, text.c_str(), -1, &tr, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

BOOL boxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: return FALSE;  // the focus goes to the default button afterwards
        case WM_PAINT: paintBox(hwnd); return TRUE;
        case WM_CTLCOLOR:
            if (HIWORD(lParam) == CTLCOLOR_MSGBOX) return static_cast<BOOL>(askOwner(hwnd, HDC(wParam)));
            return FALSE;
        case WM_COMMAND: {
            int id = wParam;
            std::vector<std::pair<int, POINT>> buttons;
            UINT type = 0;
            {
                std::lock_guard<std::mutex> g(lock);
                if (Box* b = boxOf(hwnd)) buttons = b->info.buttons, type = b->info.type;
            }
            // A command with no matching button is dropped: Escape on a Yes/No box sends IDCANCEL,
            // which isn't present, so the box stays open.
            bool present = std::any_of(buttons.begin(), buttons.end(), [&](auto& b) { return b.first == id; });
            // Escape (or Close) on a box with only OK answers OK.
            if (!present && id == IDCANCEL && (type & MB_TYPEMASK) == MB_OK) id = IDOK, present = true;
            if (present) EndDialog(hwnd, id);
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

// Gives a copy of the innermost box's data, which stays valid after the box closes, or nothing if
// none is open.
std::optional<Info> current() {
    std::lock_guard<std::mutex> g(lock);
    if (open.empty()) return std::nullopt;
    return open.back().info;
}

std::vector<Info> shown() {
    std::lock_guard<std::mutex> g(lock);
    return history;
}

void clearShown() {
    std::lock_guard<std::mutex> g(lock);
    history.clear();
}

// Works on the innermost box only. True means that the click was queued; the box answers later,
// when its loop handles the input.
bool press(int id) {
    POINT at;
    {
        std::lock_guard<std::mutex> g(lock);
        if (open.empty()) return false;
        auto& buttons = open.back().info.buttons;
        auto it = std::find_if(buttons.begin(), buttons.end(), [&](auto& b) { return b.first == id; });
        if (it == buttons.end()) return false;
        at = it->second;
    }
    display::InputEvent ev;
    ev.x = at.x;
    ev.y = at.y;
    // The pointer is moved first so that the press and the release land on the button.
    ev.kind = display::InputEvent::Kind::mouseMove;
    display::pushInput(ev);
    ev.kind = display::InputEvent::Kind::buttonDown;
    display::pushInput(ev);
    ev.kind = display::InputEvent::Kind::buttonUp;
    display::pushInput(ev);
    return true;
}

}  // namespace korva::msgbox

using namespace korva::msgbox;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* shownCaption = caption ? caption : "Error";
    // A handle that is no longer a window is dropped, and the box opens without an owner.
    if (owner && !IsWindow(owner)) owner = 0;
    std::vector<ButtonSpec> specs = buttonsFor(type);
    // The mask holds the index in its second byte. MB_DEFBUTTON3 gives 2, which on a box with two
    // buttons is cut to 1.
    size_t defIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, specs.size() - 1);
    // Once the session is ending no box opens; the text is passed on and the default button counts
    // as the answer.
    if (korva::user::sessionEnding()) {
        korva::user::sayInsteadOfBox(shownCaption, text ? text : "");
        return specs[defIndex].id;
    }
    bool icon = (type & MB_ICONMASK) != 0 && (type & MB_ICONMASK) <= MB_ICONASTERISK;

    // Lay the text out in the system font, wrapped at five eighths of the screen.
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    int textLeft = kMargin + (icon ? kIcon + kMargin : 0);
    // On a 640-pixel screen with an icon, textLeft is 64 and the text may be 400 - 64 - 16 = 320
    // pixels wide.
    RECT tr = rectOf(0, 0, screenW * 5 / 8 - textLeft - kMargin, 0);
    HDC dc = GetDC(0);
    HFONT old = SelectObject(dc, HFONT(GetStockObject(SYSTEM_FONT)));
    // DT_CALCRECT draws nothing and sets tr to the size needed. The other flags have to match
    // those in paintBox, or the lines would wrap differently there.
    DrawText(dc, text ? text : "", -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
    int captionWidth = LOWORD(GetTextExtent(dc, shownCaption, static_cast<int>(std::strlen(shownCaption))));
    SelectObject(dc, old);
    ReleaseDC(0, dc);
    int textW = tr.right - tr.left, textH = tr.bottom - tr.top;
    int contentH = std::max(icon ? kIcon : 0, textH);
    // Three buttons take 3 * 80 + 2 * 12 = 264 pixels.
    int buttonsW = static_cast<int>(specs.size()) * kButtonWidth + static_cast<int>(specs.size() - 1) * kButtonGap;
    int clientW = std::max({textLeft + textW + kMargin, buttonsW + 2 * kMargin, captionWidth + 2 * kMargin + 24});
    int clientH = kMargin + contentH + kMargin + kButtonHeight + kMargin;
    // Text shorter than the icon is centred beside it: 16 pixels of text next to the 32-pixel icon
    // start at 16 + 8 = 24.
    int textTop = kMargin + (contentH - textH) / 2;

    // WS_VISIBLE is left out so that the box stays hidden until its record is in `open`, where
    // paintBox looks for the text.
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
    RECT in = korva::user::nonClientInsets(style, false);
    // SetWindowPos takes the outer size, so the frame and caption are added to the client size.
    int width = clientW + in.left + in.right, height = clientH + in.top + in.bottom;
    int x = std::max(0, (screenW - width) / 2), y = std::max(0, (screenH - height) / 2);

    korva::res::DialogTemplate t{};
    t.name = "";
    t.style = style;
    t.caption = shownCaption;
    HWND box = korva::dlg::createIndirect(0, t, owner, boxProc, 0, true);
    if (!box) return 0;
    SetWindowPos(box, HWND_TOP, x, y, width, height, SWP_NOACTIVATE | SWP_NOZORDER);

    Box b;
    b.info.hwnd = box;
    b.info.owner = owner;
    b.info.text = text ? text : "";
    b.info.caption = shownCaption;
    b.info.type = type;
    b.hasIcon = icon;
    b.textRect = rectOf(textLeft, textTop, textLeft + textW, textTop + textH);
    int bx = (clientW - buttonsW) / 2, by = clientH - kMargin - kButtonHeight;
    HWND defButton;
    for (size_t i = 0; i < specs.size(); ++i) {
        // WS_GROUP on the first button alone makes all of them one group for the arrow keys.
        DWORD bs = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
        HWND c = CreateWindow("BUTTON", specs[i].text, bs, bx, by, kButtonWidth, kButtonHeight, box,
                              HMENU(specs[i].id), 0, nullptr);
        if (!c) continue;
        // Each new button goes to the bottom of the z-order, so Tab walks the buttons from left to
        // right.
        SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        POINT centre = pointOf(bx + kButtonWidth / 2, by + kButtonHeight / 2);
        // Kept in screen coordinates because press feeds them to the display as pointer input.
        ClientToScreen(box, &centre);
        b.info.buttons.emplace_back(specs[i].id, centre);
        if (i == defIndex) defButton = c;
        bx += kButtonWidth + kButtonGap;
    }
    // The default id is what Enter presses when no push button has the focus.
    if (korva::dlg::DialogData* d = korva::dlg::data(box)) {
        d->defId = static_cast<UINT>(specs[defIndex].id);
        d->focusSave = defButton;
    }
    {
        std::lock_guard<std::mutex> g(lock);
        // The history copy has to come first, since the next line moves b away.
        history.push_back(b.info);
        open.push_back(std::move(b));
    }
    ShowWindow(box, SW_SHOWNORMAL);
    if (defButton) korva::dlg::focusControl(box, defButton);
    int result = korva::dlg::runModal(box, owner);
    {
        std::lock_guard<std::mutex> g(lock);
        // The entry is removed by its handle, so this doesn't depend on the box still being the
        // last one in the list.
        open.erase(std::remove_if(open.begin(), open.end(), [&](const Box& x) { return x.info.hwnd == box; }), open.end());
    }
    // A negative result of the modal loop is given to the caller as 0, the same as when the box
    // couldn't be created.
    return result < 0 ? 0 : result;
}
