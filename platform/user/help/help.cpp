// WinHelp: a viewer window for the help files of HELP_FORMAT.md.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <strings.h>

#include "platform/kernel/file_places.h"
#include "platform/user/help/help_file.h"
#include "platform/user/help/help_state.h"
#include "platform/user/rects.h"
#include "platform/user/window.h"

using korva::user::coord;
using korva::user::rectOf;

namespace korva::help {
namespace {

// Shows help topics in one viewer window, which a later request reuses. WinHelp passes a file name
// to openIndex, which finds, reads and parses the file before it touches the open viewer, then
// hands the first topic to show. show runs layout, which places each word at coordinates that
// ignore scrolling, and then placeBar, which needs the height layout found; painting and clicks
// apply the scroll offset themselves. The window procedure drives all later moves between topics
// and frees the viewer when its window is destroyed. viewer() copies the same state out for a
// reader on another thread.
const char kClassName[] = "KorvaHelp";
constexpr int kBarHeight = 32;
constexpr int kMargin = 10;
constexpr int kBulletIndent = 18;
// 1,048,576 bytes. readFile cuts a longer file to this length instead of refusing it, so what lies
// past it is not parsed.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr WORD kContentsId = 1, kBackId = 2, kScrollId = 3;
constexpr int kScrollWidth = 16;  // the scroll bar at the right of the topic
constexpr int kWheelLines = 3;    // lines a notch of the wheel scrolls

// One drawn piece of text, holding a copy of its run's link, so that painting and clicking work
// from the words alone without going back to the paragraphs.
struct Word {
    std::string text;
    std::string link;
    RECT rect;  // client coordinates, before scrolling
    bool bullet = false;
    int run = -1;  // which run of the topic it came from: a link's words share one
};

// Allocated by openIndex once its window exists and deleted in WM_DESTROY, which also deletes the
// font it owns. The buttons and the scroll bar are child windows and go with the parent.
struct Viewer {
    HWND hwnd;
    std::string path;
    HelpFile file;
    std::string topic;
    // Topic names, the latest last: show pushes the topic being left, and the Back button pops it.
    std::vector<std::string> history;
    std::vector<Word> words;
    int titleBottom = 0;
    int contentHeight = 0;
    int scroll = 0;
    int lineHeight = 16;
    HFONT font;
    HWND bar = 0;  // the vertical scroll bar, shown while the topic is longer than the window
};

// Held while `current` is set, refilled or deleted, and while viewer() copies from it. Layout and
// scrolling change words and scroll without it, so viewer() still has to be called while the
// program is idle. The mutex is not recursive and WM_DESTROY takes it, so DestroyWindow must not
// be called with it held.
std::mutex lock;
Viewer* current = nullptr;  // one viewer at a time

const Topic* shownTopic(const Viewer& v) {
    const Topic* t = findTopic(v.file, v.topic);
    return t ? t : indexTopic(v.file);
}

// Breaks the topic into words placed in lines across the client width.
void layout(Viewer& v) {
    // Destroys every Word, so a caller must not hold a reference to a word or its link across this
    // call.
    v.words.clear();
    RECT client;
    GetClientRect(v.hwnd, &client);
    // The scroll bar's width is set aside even while the bar is hidden, so showing it does not
    // break the lines anew. A client width of 500 gives 500 - 20 - 16 = 464; a very narrow window
    // still gets 100.
    int width = std::max(100, client.right - 2 * kMargin - kScrollWidth);
    HDC dc = GetDC(v.hwnd);
    // Selected before measuring, since the text metrics and extents are those of the font in the
    // DC.
    HFONT old = SelectObject(dc, v.font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    v.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    int spaceW = LOWORD(GetTextExtent(dc, " ", 1));
    // With a line height of 16 the first paragraph starts at 32 + 10 + 32 = 74.
    int y = kBarHeight + kMargin + v.lineHeight * 2;  // the title goes above
    v.titleBottom = y;
    int runs = 0;
    if (const Topic* t = shownTopic(v)) {
        for (const Paragraph& p : t->paragraphs) {
            int left = kMargin + (p.bullet ? kBulletIndent : 0);
            int x = left;
            if (p.bullet) {
                // Painting reads just the left and top of a bullet, so the other two edges stay 0.
                // Its empty link keeps it from being clicked, and its run of -1 matches no real
                // run, as those count from 1.
                Word b{"\x95", "", rectOf(kMargin + 4, y, 0, 0), true};
                v.words.push_back(b);
            }
            for (const Run& r : p.runs) {
                // Counted over the whole topic, so two neighbouring runs stay apart even when they
                // link to the same topic.
                ++runs;
                std::string rest = r.text;
                size_t i = 0;
                while (i < rest.size()) {
                    // Each space moves x on without making a word, so double spaces show as a
                    // wider gap. Text that follows a run without a space is set right against it.
                    if (rest[i] == ' ') {
                        x += spaceW;
                        ++i;
                        continue;
                    }
                    size_t end = rest.find(' ', i);
                    std::string w = rest.substr(i, end == std::string::npos ? std::string::npos : end - i);
                    i = end == std::string::npos ? rest.size() : end;
                    int ww = LOWORD(GetTextExtent(dc, w.c_str(), static_cast<int>(w.size())));
                    // A word that would pass the right edge starts a new line: with the edge at 10
                    // + 464 = 474, a word 50 wide at x = 440 would end at 490 and wraps. The test
                    // x > left lets a word wider than the line stay at the line's start, where
                    // wrapping could gain nothing.
                    if (x > left && x + ww > kMargin + width) {
                        x = left;
                        y += v.lineHeight;
                    }
                    v.words.push_back(Word{w, r.link, rectOf(x, y, x + ww, y + v.lineHeight), false, runs});
                    x += ww;
                }
            }
            // Ends the paragraph's last line and adds half a line of space: 24 pixels for a line
            // height of 16.
            y += v.lineHeight + v.lineHeight / 2;
        }
    }
    // Measured from the top of the client area, so it includes the button row and can be compared
    // directly with the client's bottom.
    v.contentHeight = y;
    SelectObject(dc, old);
    ReleaseDC(v.hwnd, dc);
}

// The most the topic scrolls: its height past the window's bottom.
int mostScroll(const Viewer& v) {
    // Content 600 high in a client 400 high scrolls at most 600 + 10 - 400 = 210 pixels; content
    // that fits gives 0.
    RECT client;
    GetClientRect(v.hwnd, &client);
    return std::max(0, v.contentHeight + kMargin - client.bottom);
}

// The scroll bar at the right below the buttons, its thumb where the topic stands; shown
// only while the topic does not fit.
void placeBar(Viewer& v) {
    // The bar does not exist yet while openIndex is still creating the child windows.
    if (!v.bar) return;
    RECT client;
    GetClientRect(v.hwnd, &client);
    MoveWindow(v.bar, client.right - kScrollWidth, kBarHeight, kScrollWidth,
               std::max(0, client.bottom - kBarHeight), TRUE);
    int most = mostScroll(v);
    // A window made larger can leave the old offset beyond the new limit; without the clamp the
    // topic would stand too high, with blank space below it.
    v.scroll = std::clamp(v.scroll, 0, most);
    // The upper end is at least 1 to keep the range from being empty; ShowWindow below hides the
    // bar in that case.
    SetScrollRange(v.bar, SB_CTL, 0, std::max(1, most), FALSE);
    SetScrollPos(v.bar, SB_CTL, v.scroll, TRUE);
    ShowWindow(v.bar, most > 0 ? SW_SHOW : SW_HIDE);
}

// A link whose topic is not in the file is treated as plain text: painted black, ignored by clicks
// and left out of viewer().
bool linkValid(const Viewer& v, const std::string& link) { return !link.empty() && findTopic(v.file, link); }

// Fills the whole client area itself, since WM_ERASEBKGND erases nothing, then draws every word at
// its place less the scroll offset and leaves it to clipping to drop those out of sight.
void paint(Viewer& v) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(v.hwnd, &ps);
    RECT client;
    GetClientRect(v.hwnd, &client);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    RECT bar = rectOf(0, 0, client.right, kBarHeight - 1);
    FillRect(dc, &bar, grey);
    RECT line = rectOf(0, kBarHeight - 1, client.right, kBarHeight);
    FillRect(dc, &line, black);
    RECT body = rectOf(0, kBarHeight, client.right, client.bottom);
    FillRect(dc, &body, white);
    // Scrolled text can have a y above the button row; this clip keeps it from being drawn over
    // the buttons.
    IntersectClipRect(dc, 0, kBarHeight, client.right, client.bottom);
    SetBkMode(dc, TRANSPARENT);
    HFONT old = SelectObject(dc, HFONT(GetStockObject(SYSTEM_FONT)));
    if (const Topic* t = shownTopic(v)) {
        SetTextColor(dc, RGB(0, 0, 128));
        // Drawn on one line without wrapping, in the two lines of height layout left free for it,
        // and scrolled along with the words.
        TextOut(dc, kMargin, kBarHeight + kMargin - v.scroll, t->title.c_str(), static_cast<int>(t->title.size()));
    }
    IntersectClipRect(dc, 0, kBarHeight, client.right - (v.bar && IsWindowVisible(v.bar) ? kScrollWidth : 0), client.bottom);
    SelectObject(dc, v.font);
    for (size_t i = 0; i < v.words.size(); ++i) {
        const Word& w = v.words[i];
        bool link = linkValid(v, w.link);
        SetTextColor(dc, link ? RGB(0, 128, 0) : RGB(0, 0, 0));
        int y = w.rect.top - v.scroll;
        TextOut(dc, w.rect.left, y, w.text.c_str(), static_cast<int>(w.text.size()));
        if (link) {
            // A link of several words is underlined as one, across its spaces, up to the
            // end of each line it takes.
            int right = w.rect.right;
            // The next word's left edge is used when it belongs to the same run and line, which
            // carries the underline across the space. At the end of a line or run it stops at the
            // word's own right edge.
            if (i + 1 < v.words.size() && v.words[i + 1].run == w.run && v.words[i + 1].rect.top == w.rect.top)
                right = v.words[i + 1].rect.left;
            HBRUSH g = CreateSolidBrush(RGB(0, 128, 0));
            RECT u = rectOf(w.rect.left, y + v.lineHeight - 2, right, y + v.lineHeight - 1);
            FillRect(dc, &u, g);
            DeleteObject(g);
        }
    }
    // The viewer's font must be out of the DC before EndPaint, because it outlives this call and
    // is deleted later in WM_DESTROY.
    SelectObject(dc, old);
    DeleteObject(white);
    DeleteObject(grey);
    DeleteObject(black);
    EndPaint(v.hwnd, &ps);
}

// `remember` is false for Back and for a newly opened file. Following a link from A to B pushes A;
// Back pops A and shows it without pushing B, so repeated presses walk further back instead of
// swapping two topics. Asking for the topic already shown adds nothing.
void show(Viewer& v, const std::string& topic, bool remember) {
    if (remember && !v.topic.empty() && v.topic != topic) v.history.push_back(v.topic);
    v.topic = topic;
    v.scroll = 0;
    layout(v);
    placeBar(v);
    InvalidateRect(v.hwnd, nullptr, TRUE);
}

// Clamps the wanted offset, so callers may pass values past either end; when nothing changes, as
// at the ends, it skips the repaint.
void scrollTo(Viewer& v, int y) {
    int next = std::clamp(y, 0, mostScroll(v));
    if (next == v.scroll) return;
    v.scroll = next;
    if (v.bar) SetScrollPos(v.bar, SB_CTL, v.scroll, TRUE);
    InvalidateRect(v.hwnd, nullptr, TRUE);
}

void scrollBy(Viewer& v, int dy) { scrollTo(v, v.scroll + dy); }

// One line less than the visible height, so a line of the old page stays in view: 400 - 32 - 16 =
// 352. In a very low window it is still one line.
int pageOf(const Viewer& v) {
    RECT c;
    GetClientRect(v.hwnd, &c);
    return std::max(v.lineHeight, c.bottom - kBarHeight - v.lineHeight);
}

LRESULT viewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive while CreateWindow is still running, since openIndex sets
    // `current` afterwards. Each case therefore has to cope without a viewer.
    Viewer* v = current && current->hwnd == hwnd ? current : nullptr;
    switch (msg) {
        case WM_PAINT:
            if (v) {
                paint(*v);
                return 0;
            }
            break;
        // Reports the background as erased, as paint covers it all; erasing first would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_SIZE:
            if (v) {
                // The new width moves the line breaks and so the height, which placeBar then uses
                // for the range.
                layout(*v);
                placeBar(*v);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case WM_MOUSEWHEEL:
            // The cast restores the sign of the 16-bit distance. One notch forward with 16-pixel
            // lines gives -48, towards the top. Multiplying before dividing keeps fractions of a
            // notch.
            if (v) scrollBy(*v, -static_cast<int16_t>(wParam) * kWheelLines * v->lineHeight / WHEEL_DELTA);
            return 0;
        case WM_VSCROLL:
            if (!v) return 0;
            switch (wParam) {
                case SB_LINEDOWN: scrollBy(*v, v->lineHeight); break;
                case SB_LINEUP: scrollBy(*v, -v->lineHeight); break;
                case SB_PAGEDOWN: scrollBy(*v, pageOf(*v)); break;
                case SB_PAGEUP: scrollBy(*v, -pageOf(*v)); break;
                case SB_THUMBTRACK:
                // The thumb's position is in pixels, as placeBar sets the range from 0 to
                // mostScroll.
                case SB_THUMBPOSITION: scrollTo(*v, static_cast<int16_t>(LOWORD(lParam))); break;
                case SB_TOP: scrollTo(*v, 0); break;
                case SB_BOTTOM: scrollTo(*v, mostScroll(*v)); break;
            }
            return 0;
        case WM_COMMAND:
            if (!v) return 0;
            if (wParam == kContentsId) {
                if (const Topic* t = indexTopic(v->file)) show(*v, t->name, true);
            } else if (wParam == kBackId && !v->history.empty()) {
                // Copied because pop_back destroys the string it refers to.
                std::string back = v->history.back();
                v->history.pop_back();
                show(*v, back, false);
            }
            return 0;
        case WM_LBUTTONDOWN: {
            if (!v) return 0;
            POINT p = MAKEPOINT(lParam);
            // The word rectangles ignore scrolling, so the click is moved into their coordinates:
            // y = 100 with the topic scrolled by 210 looks for a word at 310.
            p.y = coord(p.y + v->scroll);
            for (const Word& w : v->words) {
                if (linkValid(*v, w.link) && PtInRect(&w.rect, p)) {
                    // show clears the word list through layout, which would destroy w.link while
                    // it is in use. For the same reason the loop must end right after the call.
                    std::string target = w.link;
                    show(*v, target, true);
                    break;
                }
            }
            return 0;
        }
        case WM_KEYDOWN: {
            if (!v) return 0;
            int page = pageOf(*v);
            switch (wParam) {
                case VK_DOWN: scrollBy(*v, v->lineHeight); break;
                case VK_UP: scrollBy(*v, -v->lineHeight); break;
                case VK_NEXT: scrollBy(*v, page); break;
                case VK_PRIOR: scrollBy(*v, -page); break;
                case VK_HOME: scrollBy(*v, -v->scroll); break;
                // Deletes the viewer through WM_DESTROY before it returns, so v must not be used
                // after this.
                case VK_ESCAPE: DestroyWindow(hwnd); break;
            }
            return 0;
        }
        case WM_DESTROY: {
            // Keeps viewer() from copying out of the object while it is deleted. Clearing
            // `current` makes the next request create a new window.
            std::lock_guard<std::mutex> g(lock);
            if (v) {
                if (v->font) DeleteObject(v->font);
                delete v;
                current = nullptr;
            }
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The help file in `folder`, its name matched without regard to case, as names were on
// the original platform; empty when it is not there.
std::string findIn(const std::string& folder, const std::string& base) {
    // The exact name is tried first; the folder is searched just when that cannot be opened. If
    // several names differ in case alone, the last one readdir returns is taken.
    std::string full = folder.empty() ? base : folder + "/" + base;
    if (std::ifstream(full, std::ios::binary).good()) return full;
    std::string dir = folder.empty() ? std::string(".") : folder;
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strcasecmp(e->d_name, base.c_str()) == 0) found = dir + "/" + e->d_name;
        closedir(d);
    }
    return found;
}

// The help file's path: a bare name lives in the program's directory, or for an
// installed program among the files installed with it.
std::string resolve(const char* name) {
    std::string file(name);
    std::replace(file.begin(), file.end(), '\\', '/');
    std::string dir;
    // An absolute path leaves dir empty, which also turns off the search among the shared files
    // further down.
    if (file.empty() || file[0] != '/') {
        char module[512] = {0};
        GetModuleFileName(0, module, sizeof module);
        dir = module;
        size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    }
    std::string full = dir.empty() ? file : dir + "/" + file;
    size_t slash = full.rfind('/');
    // A file directly under the root has its slash at 0; an empty folder would make findIn look in
    // the current directory.
    std::string folder = slash == 0 ? std::string("/") : full.substr(0, slash);
    std::string base = full.substr(slash + 1);
    std::string found = findIn(folder, base);
    if (found.empty() && !dir.empty()) {
        const korva::kernel::FilePlaces& places = korva::kernel::filePlaces();
        if (places.perUser) {
            std::string shared = places.shared + "/" + file;
            size_t s2 = shared.rfind('/');
            found = findIn(shared.substr(0, s2), shared.substr(s2 + 1));
        }
    }
    return found;
}

// False means the file could not be opened; an empty file succeeds with empty text.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    if (out.size() > kMaxFileBytes) out.resize(kMaxFileBytes);
    return true;
}

// The class stays registered after the viewer closes, so a later opening finds it and returns
// early.
void registerViewerClass() {
    WNDCLASS wc{};
    if (GetClassInfo(0, kClassName, &wc)) return;
    wc.lpfnWndProc = viewerProc;
    wc.lpszClassName = kClassName;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    RegisterClass(&wc);
    // The viewer is the system's, not a window of the program's own (mainWindow()).
    if (user::WindowClass* c = user::findClass(kClassName)) c->system = true;
}

// Both error returns for the file come before `current` is touched, so a failed request leaves an
// open viewer showing what it did.
BOOL openIndex(HWND owner, const char* name) {
    std::string path = resolve(name);
    std::string text;
    if (path.empty() || !readFile(path, text)) {
        std::string msg = std::string("Cannot open the help file ") + name + ".";
        MessageBox(owner, msg.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    HelpFile file = parse(text);
    const Topic* index = indexTopic(file);
    if (!index) {
        std::string msg = std::string("The help file ") + name + " holds no topics.";
        MessageBox(owner, msg.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::string caption = file.title.empty() ? std::string("Help") : file.title;
    // Copied because index points into `file`, which is moved into the viewer below.
    std::string first = index->name;
    if (!current) {
        registerViewerClass();
        HWND hwnd = CreateWindow(kClassName, caption.c_str(), WS_OVERLAPPEDWINDOW, 240, 90, 500, 420, 0, 0, 0, nullptr);
        if (!hwnd) return FALSE;
        auto* v = new Viewer;
        v->hwnd = hwnd;
        LOGFONT lf{};
        // A negative height asks for the height of the characters, not of the whole cell.
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
        v->font = CreateFontIndirect(&lf);
        {
            std::lock_guard<std::mutex> g(lock);
            current = v;
        }
        CreateWindow("BUTTON", "&Contents", WS_CHILD | WS_VISIBLE, 4, 4, 80, 24, hwnd, HMENU(kContentsId), 0, nullptr);
        CreateWindow("BUTTON", "&Back", WS_CHILD | WS_VISIBLE, 88, 4, 80, 24, hwnd, HMENU(kBackId), 0, nullptr);
        // Created hidden and with a provisional size; placeBar gives it its place and range and
        // decides whether it shows.
        v->bar = CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_VERT, 0, 0, kScrollWidth, 10, hwnd, HMENU(kScrollId), 0, nullptr);
    } else {
        SetWindowText(current->hwnd, caption.c_str());
    }
    {
        std::lock_guard<std::mutex> g(lock);
        current->path = path;
        current->file = std::move(file);
        // The remembered names belong to the file shown before, so Back must not reach them.
        current->history.clear();
        current->topic.clear();
    }
    show(*current, first, false);
    ShowWindow(current->hwnd, SW_SHOW);
    return TRUE;
}

}  // namespace

std::optional<ViewerState> viewer() {
    std::lock_guard<std::mutex> g(lock);
    if (!current) return std::nullopt;
    ViewerState s;
    s.hwnd = current->hwnd;
    s.path = current->path;
    const Topic* t = shownTopic(*current);
    s.topic = t ? t->name : "";
    s.title = t ? t->title : "";
    POINT origin{0, 0};
    ClientToScreen(current->hwnd, &origin);
    for (const Word& w : current->words) {
        if (!linkValid(*current, w.link)) continue;
        RECT r = w.rect;
        // From unscrolled client coordinates to the screen: a top of 300 with the window's origin
        // at 90 and a scroll of 210 becomes 300 + 90 - 210 = 180. A link whose top edge lies under
        // the button row is left out.
        OffsetRect(&r, origin.x, origin.y - current->scroll);
        if (r.top >= origin.y + kBarHeight) s.links.emplace_back(w.link, r);
    }
    s.scroll = current->scroll;
    s.scrollBar = current->bar && IsWindowVisible(current->bar);
    if (current->bar) GetWindowRect(current->bar, &s.scrollBarRect);
    return s;
}

}  // namespace korva::help

// HELP_QUIT is handled before the name is checked, so it needs no file and succeeds even when no
// viewer is open. For other commands a null or empty name fails without a message box.
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD) {
    using namespace korva::help;
    if (command == HELP_QUIT) {
        if (current) DestroyWindow(current->hwnd);
        return TRUE;
    }
    if (!helpFile || !*helpFile) return FALSE;
    // Every other request shows the index: the files hold no context numbers.
    return openIndex(hwnd, helpFile);
}
