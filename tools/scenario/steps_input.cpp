// Scenario steps of input: the pointer on controls and icons, keys, typing, menus, waits.
#include "tools/scenario/runner_steps.h"

#include <optional>

#include "platform/kernel/clock.h"
#include "platform/user/controls/clipboard.h"
#include "platform/user/controls/control_points.h"
#include "platform/user/menus/menu_model.h"
#include "platform/user/menus/menu_track.h"

namespace korva::scenario {
namespace {

namespace controls = user::controls;
using controls::ScrollPart;

}  // namespace

Go Runner::pointerOnControl(const Step& s) {
    HWND c{};
    if (needControl(s, c) == Go::stop) return Go::stop;
    long long id = s.args[0].number;
    std::string part = s.args.size() > 1 ? s.args[1].text : "";
    // Names the control and part together, so that a release can tell whether it belongs to the
    // press before it. Without a part the name is the id and a space.
    std::string what = str(id) + " " + part;
    POINT p{};
    // A release goes to the very point of the matching press. Working the point out again could
    // give another place, or none, if the press has moved the thumb or the control since.
    if (s.op == "release" && held_ && held_->first == what) {
        p = held_->second;
    } else if (part.empty()) {
        RECT r = screenRect(c);
        // The middle of the control, rounded by integer division: edges 10 and 31 give 20.
        p = POINT{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
    } else {
        // A word that is not one of the first three is taken as the right page, so a new part word
        // needs its own branch here.
        ScrollPart sp = part == "left-arrow"    ? ScrollPart::lineLess
                        : part == "right-arrow" ? ScrollPart::lineMore
                        : part == "left-page"   ? ScrollPart::pageLess
                                                : ScrollPart::pageMore;
        bool ok = false;
        onProgram([&] { ok = controls::scrollBarPartPoint(c, sp, p); });
        if (!ok) return cannot(s, "a " + part + " part on scroll bar " + str(id), "none there");
    }
    if (s.op == "click") {
        harness_->click(p.x, p.y);
    } else if (s.op == "press") {
        harness_->press(p.x, p.y);
        // Only one press is remembered: a second press replaces the first, and a release through
        // this method clears it whether or not it matched.
        held_ = std::make_pair(what, p);
    } else {
        harness_->release(p.x, p.y);
        held_.reset();
    }
    return Go::on;
}

Go Runner::dragThumb(const Step& s) {
    HWND c{};
    if (needControl(s, c) == Go::stop) return Go::stop;
    long long id = s.args[0].number;
    int pos = static_cast<int>(s.args[1].number);
    int lo = 0, hi = 0;
    POINT from{}, to{};
    bool ok = false;
    onProgram([&] {
        GetScrollRange(c, SB_CTL, &lo, &hi);
        // from is where the thumb is now and to is where it would be at pos. Both points are found
        // before the pointer moves, because the drag itself changes the scroll bar.
        ok = controls::scrollBarPartPoint(c, ScrollPart::thumb, from) && controls::scrollBarThumbPoint(c, pos, to);
    });
    // Tested before ok, so that a position out of range is reported with the range allowed and not
    // as a missing thumb. Both ends are allowed.
    if (pos < lo || pos > hi) return cannot(s, "a position " + str(lo) + " to " + str(hi), str(pos));
    if (!ok) return cannot(s, "a thumb on scroll bar " + str(id), "none");
    harness_->press(from.x, from.y);
    harness_->moveTo(to.x, to.y);
    harness_->release(to.x, to.y);
    return Go::on;
}

Go Runner::listLine(const Step& s) {
    HWND c{};
    if (needControl(s, c) == Go::stop) return Go::stop;
    long long id = s.args[0].number;
    int index = static_cast<int>(s.args[1].number);
    POINT p{};
    bool ok = false;
    LRESULT count = 0;
    onProgram([&] {
        ok = controls::listBoxLinePoint(c, index, p);
        // The count serves only the report when the line has no point to click.
        count = SendMessage(c, LB_GETCOUNT, 0, 0);
    });
    if (!ok) return cannot(s, "line " + str(index) + " in list box " + str(id), str(count) + " lines");
    if (s.op == "dblclick") harness_->doubleClick(p.x, p.y);
    else harness_->click(p.x, p.y);
    return Go::on;
}

Go Runner::pointerAt(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    int x = static_cast<int>(s.args[0].number), y = static_cast<int>(s.args[1].number);
    // The coordinates are used as given, with no control looked up, and held_ is left alone, so a
    // later release on a control does not take its point from here. An op other than the first
    // three is a release.
    if (s.op == "click-at") harness_->click(x, y);
    else if (s.op == "press-at") harness_->press(x, y);
    else if (s.op == "move-to") harness_->moveTo(x, y);
    else harness_->release(x, y);
    return Go::on;
}

Go Runner::pointerOnIcon(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    HWND main = mainWindow();
    bool iconic = false;
    RECT r{};
    onProgram([&] {
        if (user::Window* w = main ? user::win(main) : nullptr) {
            iconic = w->iconic;
            r = user::windowRectOnScreen(*w);
        }
    });
    // iconic stays false without a main window too, so one test covers both cases and only the
    // report tells them apart.
    if (!iconic) return cannot(s, "the main window minimised", main ? "it not minimised" : "no main window");
    // The script's numbers count from the icon's top-left corner: with the icon at 100 200, the
    // arguments 5 6 give the point 105 206.
    int x = r.left + static_cast<int>(s.args[0].number), y = r.top + static_cast<int>(s.args[1].number);
    if (s.op == "click-icon") harness_->click(x, y);
    else harness_->press(x, y);
    return Go::on;
}

Go Runner::key(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    // The harness takes the modifiers as alt, shift, ctrl, which is not the order of the fields in
    // KeyPress. As they are all bool, the compiler would not catch a swap.
    for (const Arg& a : s.args) harness_->key(a.key.vk, a.key.alt, a.key.shift, a.key.ctrl);
    return Go::on;
}

Go Runner::type(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    harness_->type(s.args[0].text);
    return Go::on;
}

Go Runner::caret(const Step& s) {
    HWND c{};
    if (needControl(s, c) == Go::stop) return Go::stop;
    auto start = static_cast<WORD>(s.args[1].number), end = static_cast<WORD>(s.args[2].number);
    // This is the 16-bit form of EM_SETSEL: start in the low word and end in the high word of
    // lParam, hence the WORD casts. In Win32 start would go in wParam instead.
    harness_->call([&] { SendMessage(c, EM_SETSEL, 0, MAKELPARAM(start, end)); });
    return Go::on;
}

Go Runner::choose(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    long long id = s.args[0].number;
    bool open = false;
    bool grayed = false;
    int index = -1;
    RECT r{};
    harness_->call([&] {
        std::optional<menu::OpenPopup> popup = menu::openPopup();
        if (!popup) return;
        open = true;
        menu::Menu* m = menu::find(popup->menu);
        if (!m) return;
        // The two lists are matched by index, so the loop stops at the end of the shorter one and
        // itemRects[i] stays in range.
        for (size_t i = 0; i < m->items.size() && i < popup->itemRects.size(); ++i) {
            // The first item with the id that can be chosen: a menu may hold the id twice
            // (the system menu's own grayed Minimize and the program's appended one).
            const menu::Item& item = m->items[i];
            if (item.id != id || (item.flags & (MF_SEPARATOR | MF_POPUP))) continue;
            if (!menu::selectable(item)) {
                // Noted only for the report. The search goes on, and a later item with the same id
                // that can be chosen still wins.
                grayed = true;
                continue;
            }
            index = static_cast<int>(i);
            r = popup->itemRects[i];
            break;
        }
    });
    if (!open) return cannot(s, "an open popup menu", "none");
    if (index < 0) return cannot(s, "item " + str(id) + " in the open menu", grayed ? "it grayed" : "none");
    // Clicks the middle of the item, using the rectangle copied out of the lambda, so the choice
    // goes through the menu's own pointer handling.
    harness_->click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return Go::on;
}

Go Runner::paste(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    std::string text = s.args[0].text;
    harness_->call([&] { user::setClipboardText(text); });
    // The last argument is ctrl, so this is Ctrl+V. The clipboard must be filled before the key is
    // sent, and its text is not put back afterwards.
    harness_->key('V', false, false, true);
    return Go::on;
}

Go Runner::wait(const Step& s) {
    auto ms = static_cast<uint64_t>(s.args[0].number);
    // With no player running the virtual clock is moved directly, so a script can let time pass
    // before a start or after an exit.
    if (running()) harness_->advance(ms);
    else clock::advanceVirtual(ms);
    return Go::on;
}

}  // namespace korva::scenario
