// Scenario steps that check what the player shows and does.
#include "tools/scenario/runner_steps.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <sstream>

#include "platform/display/screen.h"
#include "platform/mmsystem/sim_drive.h"
#include "platform/user/controls/control_points.h"
#include "platform/user/menus/menu_track.h"
#include "platform/user/dialogs/msgbox_state.h"

namespace korva::scenario {
namespace {

// Unpacks from the low byte up, in the order track, minute, second, frame. The last shift needs no
// mask, as only eight bits are left. For example 0x04030201 gives "1:2:3:4".
std::string tmsfText(uint32_t v) {
    return str(v & 0xFF) + ":" + str((v >> 8) & 0xFF) + ":" + str((v >> 16) & 0xFF) + ":" + str(v >> 24);
}

std::string colourText(uint32_t v) {
    char buf[16];
    // The mask drops the top byte, so the text is seven characters and the closing zero and fits
    // in buf. 0xFF gives "#0000FF".
    std::snprintf(buf, sizeof buf, "#%06X", v & 0xFFFFFF);
    return buf;
}

std::string rectText(const RECT& r) {
    return str(r.left) + " " + str(r.top) + " " + str(r.right) + " " + str(r.bottom);
}

std::string valueText(const FieldValue& v) {
    // get_if gives null when the value is not a number, and only then is it read as a string.
    // Numbers come out bare and strings in quotes, so a report tells 1 from "1".
    if (const long long* n = std::get_if<long long>(&v)) return str(*n);
    return quoteText(std::get<std::string>(v));
}

std::string joinCommands(const std::vector<std::string>& commands) {
    std::string out;
    // The separator goes in only once out holds something, so "play" and "stop" give "play; stop"
    // with nothing before the first or after the last.
    for (const std::string& c : commands) out += (out.empty() ? "" : "; ") + c;
    return out;
}

// Cuts at semicolons and trims spaces, but not tabs, from both ends of a piece. "a; b" gives "a"
// and "b". "a;;b" keeps an empty piece in the middle, while "a;" gives just "a", since getline
// yields nothing after a closing semicolon.
std::vector<std::string> splitCommands(const std::string& text) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, ';')) {
        size_t a = piece.find_first_not_of(' ');
        size_t b = piece.find_last_not_of(' ');
        out.push_back(a == std::string::npos ? std::string() : piece.substr(a, b - a + 1));
    }
    // A text of spaces alone comes out of the loop as one empty piece. Clearing it makes such a
    // text mean "no commands", the same as a text with no characters, for which the loop does not
    // run at all.
    if (out.size() == 1 && out[0].empty()) out.clear();
    return out;
}

// A null a counts as an empty string. The sizes are compared first, so the loop can index both
// strings by the same i. The casts to unsigned char are needed because tolower is undefined for
// negative values other than EOF.
bool sameNoCase(const char* a, const std::string& b) {
    std::string x = a ? a : "";
    if (x.size() != b.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Shows the pattern of the checks that look at windows: find the window, copy what is wanted into
// a local inside onProgram, then compare the copy outside it. This relies on onProgram having
// finished the lambda when it returns, since the lambda writes to locals by reference.
Go Runner::expectText(const Step& s) {
    long long id = s.args[0].number;
    HWND c = control(id);
    if (!c) return check(s, false, "text of " + str(id) + " " + quoteText(s.args[1].text), "no control " + str(id));
    std::string text;
    onProgram([&] {
        if (user::Window* w = user::win(c)) text = w->text;
    });
    return check(s, text == s.args[1].text, "text of " + str(id) + " " + quoteText(s.args[1].text), quoteText(text));
}

// The open popup menu's top-left corner is its first item's, less the frame.
Go Runner::expectPopupAt(const Step& s) {
    std::string want = "a popup menu at " + str(s.args[0].number) + " " + str(s.args[1].number);
    // A popup may well stand at 0 0, which is also what r starts as, so a separate flag has to
    // tell "no popup" from "popup at the origin".
    bool open = false;
    RECT r{};
    onProgram([&] {
        std::optional<menu::OpenPopup> popup = menu::openPopup();
        if (!popup) return;
        open = true;
        GetWindowRect(popup->window, &r);
    });
    if (!open) return check(s, false, want, "no popup menu");
    return check(s, r.left == s.args[0].number && r.top == s.args[1].number, want,
                 "one at " + str(r.left) + " " + str(r.top));
}

Go Runner::expectNoPopup(const Step& s) {
    bool open = false;
    onProgram([&] { open = menu::openPopup().has_value(); });
    return check(s, !open, "no popup menu", "one open");
}

Go Runner::expectLine(const Step& s) {
    long long id = s.args[0].number;
    long long index = s.args[1].number;
    HWND c = control(id);
    std::string want = "line " + str(index) + " of " + str(id) + " " + quoteText(s.args[2].text);
    if (!c) return check(s, false, want, "no control " + str(id));
    std::string text;
    bool there = false;
    onProgram([&] {
        // LB_GETTEXTLEN answers LB_ERR, a negative number, when there is no line at the index. The
        // test must come before the length is used as a size, where -1 would turn into a huge
        // value.
        LRESULT length = SendMessage(c, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length < 0) return;
        // The length leaves out the closing zero that LB_GETTEXT writes, so the buffer has one
        // character more and is cut back afterwards. For "abc" the length is 3, the buffer 4 and
        // the final string 3; without the cut the comparison would fail on the extra zero.
        std::string line(static_cast<size_t>(length) + 1, '\0');
        SendMessage(c, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.data()));
        line.resize(static_cast<size_t>(length));
        text = line;
        there = true;
    });
    if (!there) return check(s, false, want, "no such line");
    return check(s, text == s.args[2].text, want, quoteText(text));
}

Go Runner::expectLines(const Step& s) {
    long long id = s.args[0].number;
    HWND c = control(id);
    if (!c) return check(s, false, str(s.args[1].number) + " lines in " + str(id), "no control " + str(id));
    LRESULT count = 0;
    onProgram([&] { count = SendMessage(c, LB_GETCOUNT, 0, 0); });
    return check(s, count == s.args[1].number, str(s.args[1].number) + " lines in " + str(id), str(count));
}

Go Runner::expectWindowText(const Step& s) {
    HWND main = mainWindow();
    std::string text;
    onProgram([&] {
        // The lambda runs before main is tested below, so it has to cope with a null main itself.
        // The text then stays empty and the step fails with "no main window", even if the wanted
        // text is empty too.
        if (user::Window* w = main ? user::win(main) : nullptr) text = w->text;
    });
    if (!main) return check(s, false, "window text " + quoteText(s.args[0].text), "no main window");
    return check(s, text == s.args[0].text, "window text " + quoteText(s.args[0].text), quoteText(text));
}

Go Runner::expectField(const Step& s) {
    const Arg& want = s.args[1];
    FieldValue v;
    // The field was looked up beforehand and stored under the step's line number. at() throws
    // std::out_of_range if nothing is stored for this line, so fields_ must be filled before the
    // step runs.
    FieldRef ref = fields_.at(s.line);
    onProgram([&] { v = readField(ref); });
    // The kind must match as well as the value, with no conversion either way: a wanted 1 does not
    // match a field holding the string "1". Testing the alternative first also keeps std::get from
    // throwing.
    bool ok = want.isText ? (std::holds_alternative<std::string>(v) && std::get<std::string>(v) == want.text)
                          : (std::holds_alternative<long long>(v) && std::get<long long>(v) == want.number);
    std::string expected = s.args[0].text + " " + (want.isText ? quoteText(want.text) : str(want.number));
    return check(s, ok, expected, valueText(v));
}

// Changes the program instead of checking it, so it needs a running one and reports trouble
// through cannot, not check. Only the number of the argument is passed on; a false from writeField
// is reported as the field not being a number field that can be set.
Go Runner::setField(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    bool ok = false;
    FieldRef ref = fields_.at(s.line);
    onProgram([&] { ok = writeField(ref, s.args[1].number); });
    if (!ok) return cannot(s, "a number field to set", quoteText(s.args[0].text));
    return Go::on;
}

Go Runner::expectThumb(const Step& s) {
    long long id = s.args[0].number;
    std::string expected = "thumb of " + str(id) + " at " + str(s.args[1].number);
    HWND c = control(id);
    if (!c) return check(s, false, expected, "no control " + str(id));
    int pos = 0;
    // SB_CTL asks for the position of the scroll bar control c itself, not of a standard scroll
    // bar on the edge of a window.
    onProgram([&] { pos = GetScrollPos(c, SB_CTL); });
    return check(s, pos == s.args[1].number, expected, str(pos));
}

Go Runner::expectEnabled(const Step& s) {
    long long id = s.args[0].number;
    // One method serves both forms. An op other than "expect enabled" is taken as the disabled
    // form, so a new form sent here needs its own test.
    bool wantEnabled = s.op == "expect enabled";
    std::string expected = str(id) + (wantEnabled ? " enabled" : " disabled");
    HWND c = control(id);
    if (!c) return check(s, false, expected, "no control " + str(id));
    BOOL enabled = FALSE;
    onProgram([&] { enabled = IsWindowEnabled(c); });
    return check(s, (enabled != FALSE) == wantEnabled, expected, enabled ? "enabled" : "disabled");
}

Go Runner::expectExists(const Step& s) {
    long long id = s.args[0].number;
    bool wantExists = s.op == "expect exists";
    // Here a missing control is an answer and not an error, so the result of control is compared
    // with what is wanted instead of ending the step early as in the other checks.
    bool exists = static_cast<bool>(control(id));
    return check(s, exists == wantExists, controlName(id) + (wantExists ? " to exist" : " gone"),
                 exists ? "it there" : "none");
}

Go Runner::expectRect(const Step& s) {
    long long id = s.args[0].number;
    // Braces allow no narrowing from long long, hence the casts. They limit the numbers to -32768
    // to 32767; 40000 would become -25536, and the expected text, built from this rectangle, would
    // show that value.
    RECT want{static_cast<int16_t>(s.args[1].number), static_cast<int16_t>(s.args[2].number),
              static_cast<int16_t>(s.args[3].number), static_cast<int16_t>(s.args[4].number)};
    std::string expected = "rect of " + (id == kMainWindow ? std::string("main") : str(id)) + " " + rectText(want);
    HWND c = control(id);
    if (!c) return check(s, false, expected, "no " + controlName(id));
    RECT r = screenRect(c);
    bool same = r.left == want.left && r.top == want.top && r.right == want.right && r.bottom == want.bottom;
    return check(s, same, expected, rectText(r));
}

Go Runner::expectSize(const Step& s) {
    long long id = s.args[0].number;
    long long w = s.args[1].number, h = s.args[2].number;
    std::string expected = "size of " + (id == kMainWindow ? std::string("main") : str(id)) + " " + str(w) + " x " + str(h);
    HWND c = control(id);
    if (!c) return check(s, false, expected, "no " + controlName(id));
    RECT r = screenRect(c);
    // The size is the difference of the edges, so the place on the screen does not matter: a
    // window from 10 to 110 is 100 wide.
    long long gw = r.right - r.left, gh = r.bottom - r.top;
    return check(s, gw == w && gh == h, expected, str(gw) + " x " + str(gh));
}

Go Runner::expectIconic(const Step& s) {
    // A word other than "yes" counts as "no"; the parser is what limits the words a script can use
    // here.
    bool want = s.args[0].text == "yes";
    HWND main = mainWindow();
    if (!main) return check(s, false, std::string(want ? "" : "not ") + "minimised", "no main window");
    bool iconic = false;
    onProgram([&] { iconic = IsIconic(main); });
    return check(s, iconic == want, std::string("main window ") + (want ? "minimised" : "not minimised"),
                 iconic ? "minimised" : "not minimised");
}

Go Runner::expectTopmost(const Step& s) {
    bool want = s.args[0].text == "yes";
    HWND main = mainWindow();
    if (!main) return check(s, false, std::string(want ? "" : "not ") + "top-most", "no main window");
    bool topmost = false;
    onProgram([&] {
        // If the handle has no window behind it, topmost keeps its false and the step goes on as
        // for a window that is not top-most.
        if (user::Window* w = user::win(main)) topmost = w->topmost;
    });
    return check(s, topmost == want, std::string("main window ") + (want ? "top-most" : "not top-most"),
                 topmost ? "top-most" : "not top-most");
}

Go Runner::expectMsgbox(const Step& s) {
    std::optional<msgbox::Info> box = msgbox::current();
    std::string expected = "a message box " + quoteText(s.args[0].text);
    // No box is told apart from a box with an empty text: without a box the step fails, even when
    // the wanted text is empty.
    if (!box) return check(s, false, expected, "no message box");
    return check(s, box->text == s.args[0].text, expected, "a message box " + quoteText(box->text));
}

Go Runner::expectMsgboxCaption(const Step& s) {
    std::optional<msgbox::Info> box = msgbox::current();
    std::string expected = "a message box captioned " + quoteText(s.args[0].text);
    if (!box) return check(s, false, expected, "no message box");
    return check(s, box->caption == s.args[0].text, expected, "the caption " + quoteText(box->caption));
}

Go Runner::expectMsgboxes(const Step& s) {
    long long n = static_cast<long long>(msgbox::shown().size());
    return check(s, n == s.args[0].number, str(s.args[0].number) + " message boxes since start", str(n));
}

Go Runner::dismiss(const Step& s) {
    if (!running()) return cannot(s, "a message box to dismiss", "no running player");
    // press is tried only when a box is open. A false from it, as well as no box at all, gives the
    // same report, so the step goes on only after OK was accepted.
    if (!msgbox::current() || !msgbox::press(IDOK)) return cannot(s, "a message box with OK to dismiss", "none");
    // Waits after the press so that the next step meets the player once it has dealt with the
    // closed box, not halfway through.
    harness_->waitIdle();
    return Go::on;
}

Go Runner::expectNoMsgbox(const Step& s) {
    std::optional<msgbox::Info> box = msgbox::current();
    return check(s, !box, "no message box", box ? "a message box " + quoteText(box->text) : "");
}

Go Runner::expectDialog(const Step& s) {
    const std::string& name = s.args[0].text;
    std::string expected = "the dialog " + name;
    // The template is looked up before the program is asked anything, so a wrong name in the
    // script is reported as such and not as a dialog that does not match.
    const res::DialogTemplate* t = res::findDialog(name.c_str());
    if (!t) return check(s, false, expected, "no template " + name + " in the resources");
    HWND d;
    std::string got = "no dialog";
    bool same = false;
    onProgram([&] {
        d = modalDialog(false);
        if (!d) return;
        user::Window* w = user::win(d);
        dlg::DialogData* data = dlg::data(d);
        if (!w || !data) return;
        // A dialog is known by what its template fixes: class, caption and client size.
        RECT want = dlg::unitsToPixels(0, 0, t->cx, t->cy, data->units);
        RECT client{};
        GetClientRect(d, &client);
        std::string cls = w->cls ? w->cls->name : "";
        // A template with a null or empty class stands for the standard dialog class, "#32770".
        // Class names are compared without regard to case, as Windows treats them; the caption
        // must match exactly.
        bool classSame = sameNoCase(t->className && *t->className ? t->className : "#32770", cls);
        same = classSame && w->text == (t->caption ? t->caption : "") && client.right == want.right &&
               client.bottom == want.bottom;
        got = "a dialog " + quoteText(w->text) + " of class " + cls + ", " + str(client.right) + " x " + str(client.bottom);
    });
    return check(s, same, expected, got);
}

Go Runner::expectNoDialog(const Step& s) {
    std::string got;
    onProgram([&] {
        // got is both the report and the answer: the step passes if it stays empty. A dialog with
        // an empty caption still fails the step, since the words "a dialog" are put in front.
        if (HWND d = modalDialog(false))
            if (user::Window* w = user::win(d)) got = "a dialog " + quoteText(w->text);
    });
    return check(s, got.empty(), "no dialog", got);
}

Go Runner::expectChecked(const Step& s) {
    bool popup = s.args[0].text == "popup";
    long long id = s.args[1].number;
    bool want = s.args[2].text == "yes";
    std::string expected = "item " + str(id) + " of the " + s.args[0].text + (want ? " checked" : " not checked");
    HWND main = mainWindow();
    UINT st = static_cast<UINT>(-1);
    bool haveMenu = false;
    onProgram([&] {
        // The popup comes from the player's own state and the other menu from the main window.
        // FALSE makes GetSystemMenu return the window's menu as it is; TRUE would reset it to the
        // default and lose the program's changes.
        HMENU m = popup ? state.hPopupMenu : (main ? GetSystemMenu(main, FALSE) : HMENU());
        haveMenu = static_cast<bool>(m);
        if (m) st = GetMenuState(m, static_cast<UINT>(id), MF_BYCOMMAND);
    });
    if (!haveMenu) return check(s, false, expected, "no " + s.args[0].text + " menu");
    // GetMenuState gives -1 for an id that is not in the menu. This must be ruled out before the
    // flag is tested, because -1 has all its bits set and would read as checked.
    if (st == static_cast<UINT>(-1)) return check(s, false, expected, "no such item");
    bool checked = (st & MF_CHECKED) != 0;
    return check(s, checked == want, expected, checked ? "checked" : "not checked");
}

Go Runner::expectControls(const Step& s) {
    long long n = 0;
    // Tells an active window without controls, which may match a wanted 0, from no active window,
    // which fails whatever the number.
    bool any = false;
    onProgram([&] {
        HWND a = activeWindow();
        if (user::Window* w = a ? user::win(a) : nullptr) {
            any = true;
            n = static_cast<long long>(w->children.size());
        }
    });
    std::string expected = str(s.args[0].number) + " controls in the active window";
    if (!any) return check(s, false, expected, "no window");
    return check(s, n == s.args[0].number, expected, str(n));
}

Go Runner::expectMode(const Step& s) {
    uint32_t m = mm::sim::mode();
    return check(s, m == s.args[0].number, "mode " + str(s.args[0].number), str(m));
}

Go Runner::expectPosition(const Step& s) {
    uint32_t p = mm::sim::positionTmsf();
    auto want = static_cast<uint32_t>(s.args[0].number);
    // Compares the packed words, so track, minute, second and frame must all agree; one frame off
    // fails. The texts are only for the report.
    return check(s, p == want, "position " + tmsfText(want), tmsfText(p));
}

Go Runner::expectAuxVolume(const Step& s) {
    uint32_t v = mm::sim::auxVolume();
    // The low word is the left channel and the high word the right one: 0x8000FFFF gives 65535 on
    // the left and 32768 on the right.
    long long l = v & 0xFFFF, r = v >> 16;
    return check(s, l == s.args[0].number && r == s.args[1].number,
                 "aux volume " + str(s.args[0].number) + " " + str(s.args[1].number), str(l) + " " + str(r));
}

Go Runner::expectBeeps(const Step& s) {
    long long n = user::beepCount();
    return check(s, n == s.args[0].number, str(s.args[0].number) + " beeps", str(n));
}

Go Runner::expectFile(const Step& s) {
    std::string content;
    std::string expected = s.args[0].text + " holding " + quoteText(s.args[1].text);
    if (!readFile(programDir_ / s.args[0].text, content)) return check(s, false, expected, "no such file");
    // The content must match to the last character, line ends included; quoteText makes a
    // difference in CR or LF visible in the report.
    return check(s, content == s.args[1].text, expected, quoteText(content));
}

Go Runner::expectFileMissing(const Step& s) {
    std::error_code ec;
    // With an error code the call does not throw; if the lookup itself fails it returns false and
    // the file counts as missing.
    bool exists = fs::exists(programDir_ / s.args[0].text, ec);
    return check(s, !exists, "no file " + s.args[0].text, "the file there");
}

Go Runner::expectPixel(const Step& s) {
    int x = static_cast<int>(s.args[0].number), y = static_cast<int>(s.args[1].number);
    auto want = static_cast<uint32_t>(s.args[2].number);
    std::string expected = "pixel " + str(x) + "," + str(y) + " " + colourText(want);
    const display::Screen& screen = display::screen();
    // The bounds come before pixelAt, so it is asked only for points on the screen. Width and
    // height are themselves outside: at a width of 640 the last x is 639.
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height)
        return check(s, false, expected, "a point off the screen");
    uint32_t got = display::pixelAt(x, y);
    return check(s, got == want, expected, colourText(got));
}

Go Runner::expectExit(const Step& s) {
    std::string expected = "exit " + str(s.args[0].number);
    // The order matters: harness_ is null until a player has been started, and the exit code is
    // asked for only once the program has stopped running.
    if (!harness_) return check(s, false, expected, "no player started");
    if (harness_->running()) return check(s, false, expected, "the program still running");
    return check(s, harness_->exitCode() == s.args[0].number, expected, "exit " + str(harness_->exitCode()));
}

// Remembers how many commands the simulated drive has had so far; expectCommands looks only at
// those after this count. A check does not move the mark, so several checks can share one.
Go Runner::mark(const Step&) {
    mark_ = mm::sim::commandCount();
    return Go::on;
}

Go Runner::expectCommands(const Step& s) {
    std::vector<std::string> got = mm::sim::commandsSince(mark_);
    std::vector<std::string> want = splitCommands(s.args[0].text);
    // Number, order and spelling of the commands must match. The wanted text is reported after
    // splitting and joining, so "a;b" shows as "a; b" and lines up with the other list.
    return check(s, got == want, "commands " + quoteText(joinCommands(want)), quoteText(joinCommands(got)));
}

Go Runner::expectLastPlay(const Step& s) {
    std::string got = mm::sim::lastPlay();
    return check(s, got == s.args[0].text, "last play " + quoteText(s.args[0].text),
                 got.empty() ? "no play" : quoteText(got));
}

Go Runner::screenshot(const Step& s) {
    bool ok = false;
    // The path goes to writePng as the script gives it; unlike in expectFile it is not joined to
    // programDir_.
    onProgram([&] { ok = display::writePng(s.args[0].text); });
    if (!ok) return cannot(s, "a screenshot written to " + s.args[0].text, "an error writing it");
    return Go::on;
}

}  // namespace korva::scenario
