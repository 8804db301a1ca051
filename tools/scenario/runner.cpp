#include "tools/scenario/runner.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "app/state.h"
#include "platform/display/screen.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/instance_lock.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/sim_drive.h"
#include "platform/testing/harness.h"
#include "platform/user/controls/clipboard.h"
#include "platform/user/controls/control_points.h"
#include "platform/user/dialogs/dialog_data.h"
#include "platform/user/menus/menu_model.h"
#include "platform/user/menus/menu_track.h"
#include "platform/user/dialogs/msgbox_state.h"
#include "platform/user/loop.h"
#include "platform/user/window.h"
#include "platform/win16.h"
#include "tools/scenario/fields.h"

namespace korva::scenario {
namespace {

namespace fs = std::filesystem;
namespace controls = user::controls;
using controls::ScrollPart;

// The program file's name in the program directory; the instance lock takes its name.
constexpr char kProgramFile[] = "korva";
// How long `close` runs the clock at most while waiting for the program to end.
constexpr int kCloseStepMs = 100;
constexpr int kCloseSteps = 600;

std::string str(long long v) { return std::to_string(v); }

std::string tmsfText(uint32_t v) {
    return str(v & 0xFF) + ":" + str((v >> 8) & 0xFF) + ":" + str((v >> 16) & 0xFF) + ":" + str(v >> 24);
}

std::string colourText(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06X", v & 0xFFFFFF);
    return buf;
}

std::string rectText(const RECT& r) {
    return str(r.left) + " " + str(r.top) + " " + str(r.right) + " " + str(r.bottom);
}

std::string valueText(const FieldValue& v) {
    if (const long long* n = std::get_if<long long>(&v)) return str(*n);
    return quoteText(std::get<std::string>(v));
}

std::string joinCommands(const std::vector<std::string>& commands) {
    std::string out;
    for (const std::string& c : commands) out += (out.empty() ? "" : "; ") + c;
    return out;
}

std::vector<std::string> splitCommands(const std::string& text) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, ';')) {
        size_t a = piece.find_first_not_of(' ');
        size_t b = piece.find_last_not_of(' ');
        out.push_back(a == std::string::npos ? std::string() : piece.substr(a, b - a + 1));
    }
    if (out.size() == 1 && out[0].empty()) out.clear();
    return out;
}

bool sameNoCase(const char* a, const std::string& b) {
    std::string x = a ? a : "";
    if (x.size() != b.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

enum class Go { on, stop };

class Runner {
public:
    Runner(std::string file, const RunOptions& options) : file_(std::move(file)), options_(options) {}
    ~Runner();

    Totals run(const Script& script);

private:
    using Handler = Go (Runner::*)(const Step&);
    static const std::unordered_map<std::string, Handler>& handlers();

    // ---- reporting
    void report(int line, const std::string& expected, const std::string& got) {
        std::printf("%s:%d: expected %s, got %s\n", file_.c_str(), line, expected.c_str(), got.c_str());
        std::fflush(stdout);
    }
    Go check(const Step& s, bool ok, const std::string& expected, const std::string& got) {
        if (ok) {
            ++totals_.passed;
        } else {
            ++totals_.failed;
            report(s.line, expected, got);
        }
        return Go::on;
    }
    Go cannot(const Step& s, const std::string& expected, const std::string& got) {
        ++totals_.failed;
        report(s.line, expected, got);
        return Go::stop;
    }

    // ---- the program and its windows
    bool running() const { return harness_ && harness_->running(); }
    // Runs `fn` where window calls belong: on the program's thread while it runs, else here.
    void onProgram(const std::function<void()>& fn) {
        if (running()) harness_->call(fn);
        else fn();
    }
    HWND mainWindow() {
        HWND h = state.hMainWnd;
        return h && user::win(h) ? h : HWND();
    }
    // The innermost open modal dialog (a message box counts), or null.
    HWND modalDialog(bool withMessageBoxes) {
        HWND main = mainWindow();
        user::Window* desk = user::win(user::desktop());
        if (!desk) return HWND();
        for (HWND h : desk->children) {
            user::Window* w = user::win(h);
            if (!w || h == main || !(w->style & WS_VISIBLE)) continue;
            dlg::DialogData* d = dlg::data(h);
            if (!d || (d->messageBox && !withMessageBoxes)) continue;
            return h;
        }
        return HWND();
    }
    HWND activeWindow() {
        HWND d = modalDialog(true);
        return d ? d : mainWindow();
    }
    // Control `id` of the active window, or the main window for kMainWindow.
    HWND control(long long id) {
        HWND found;
        onProgram([&] {
            if (id == kMainWindow) {
                found = mainWindow();
                return;
            }
            HWND active = activeWindow();
            if (active) found = GetDlgItem(active, static_cast<int>(id));
        });
        return found;
    }
    std::string controlName(long long id) { return id == kMainWindow ? "the main window" : "control " + str(id); }
    RECT screenRect(HWND h) {
        RECT r{};
        onProgram([&] {
            if (user::Window* w = user::win(h)) r = user::windowRectOnScreen(*w);
        });
        return r;
    }
    bool waitIdle(const Step& s) {
        if (!running() || harness_->waitIdle()) return true;
        cannot(s, "the player idle", "it still busy after the harness's time-out");
        return false;
    }
    Go needRunning(const Step& s) {
        if (running()) return Go::on;
        return cannot(s, "a running player", harness_ ? "a program that has ended" : "no player started");
    }
    // The running program's control named by the step's first argument, in c; Go::stop
    // (reported) when the program is not running or the active window has no such control.
    Go needControl(const Step& s, HWND& c) {
        if (needRunning(s) == Go::stop) return Go::stop;
        long long id = s.args[0].number;
        c = control(id);
        if (!c) return cannot(s, "control " + str(id) + " in the active window", "none");
        return Go::on;
    }

    // A device change made from outside: on the program's thread while it runs, so that a
    // notification it causes is posted from there.
    bool device(const std::function<bool()>& fn) {
        bool ok = false;
        onProgram([&] { ok = fn(); });
        return ok;
    }

    // ---- steps
    Go file(const Step& s);
    Go directory(const Step& s);
    Go readOnly(const Step& s);
    Go setting(const Step& s);
    Go drive(const Step& s);
    Go deviceStep(const Step& s);
    Go aux(const Step& s);
    Go disc(const Step& s);
    Go discOut(const Step& s);
    Go tray(const Step& s);
    Go externalPlay(const Step& s);
    Go volume(const Step& s);
    Go timerFail(const Step& s);
    Go allocFail(const Step& s);
    Go start(const Step& s);
    Go secondCopy(const Step& s);
    Go close(const Step& s);

    Go pointerOnControl(const Step& s);
    Go dragThumb(const Step& s);
    Go listLine(const Step& s);
    Go pointerAt(const Step& s);
    Go pointerOnIcon(const Step& s);
    Go key(const Step& s);
    Go type(const Step& s);
    Go caret(const Step& s);
    Go choose(const Step& s);
    Go paste(const Step& s);
    Go wait(const Step& s);

    Go expectText(const Step& s);
    Go expectWindowText(const Step& s);
    Go expectField(const Step& s);
    Go setField(const Step& s);
    Go expectEnabled(const Step& s);
    Go expectThumb(const Step& s);
    Go expectExists(const Step& s);
    Go expectRect(const Step& s);
    Go expectSize(const Step& s);
    Go expectIconic(const Step& s);
    Go expectTopmost(const Step& s);
    Go expectMsgbox(const Step& s);
    Go expectMsgboxCaption(const Step& s);
    Go expectMsgboxes(const Step& s);
    Go dismiss(const Step& s);
    Go expectNoMsgbox(const Step& s);
    Go expectDialog(const Step& s);
    Go expectNoDialog(const Step& s);
    Go expectChecked(const Step& s);
    Go expectControls(const Step& s);
    Go expectLine(const Step& s);
    Go expectPopupAt(const Step& s);
    Go expectNoPopup(const Step& s);
    Go expectLines(const Step& s);
    Go expectMode(const Step& s);
    Go expectPosition(const Step& s);
    Go expectAuxVolume(const Step& s);
    Go expectBeeps(const Step& s);
    Go expectFile(const Step& s);
    Go expectFileMissing(const Step& s);
    Go expectPixel(const Step& s);
    Go expectExit(const Step& s);
    Go mark(const Step& s);
    Go expectCommands(const Step& s);
    Go expectLastPlay(const Step& s);
    Go screenshot(const Step& s);

    bool prepare();
    // Checks what the parser cannot: the field names. Reports each bad one.
    bool validate(const Script& script);

    std::string file_;
    RunOptions options_;
    fs::path scriptDir_;
    fs::path programDir_;
    fs::path runDir_;
    std::unique_ptr<testing::Harness> harness_;
    std::unique_ptr<kernel::InstanceLock> lock_;
    std::unordered_map<int, FieldRef> fields_;  // by line
    bool timerFail_ = false;
    size_t mark_ = 0;
    // Where the last `press ID [PART]` went down, so that its release lets go there.
    std::optional<std::pair<std::string, POINT>> held_;
    Totals totals_;
};

const std::unordered_map<std::string, Runner::Handler>& Runner::handlers() {
    static const std::unordered_map<std::string, Handler> table = {
        {"file", &Runner::file},
        {"directory", &Runner::directory},
        {"read-only", &Runner::readOnly},
        {"setting", &Runner::setting},
        {"drive", &Runner::drive},
        {"device", &Runner::deviceStep},
        {"aux", &Runner::aux},
        {"disc", &Runner::disc},
        {"disc-out", &Runner::discOut},
        {"tray", &Runner::tray},
        {"external-play", &Runner::externalPlay},
        {"volume", &Runner::volume},
        {"timer-fail", &Runner::timerFail},
        {"alloc-fail", &Runner::allocFail},
        {"start", &Runner::start},
        {"second-copy", &Runner::secondCopy},
        {"close", &Runner::close},
        {"click", &Runner::pointerOnControl},
        {"press", &Runner::pointerOnControl},
        {"release", &Runner::pointerOnControl},
        {"drag-thumb", &Runner::dragThumb},
        {"dblclick", &Runner::listLine},
        {"select", &Runner::listLine},
        {"click-at", &Runner::pointerAt},
        {"press-at", &Runner::pointerAt},
        {"move-to", &Runner::pointerAt},
        {"release-at", &Runner::pointerAt},
        {"click-icon", &Runner::pointerOnIcon},
        {"press-icon", &Runner::pointerOnIcon},
        {"key", &Runner::key},
        {"type", &Runner::type},
        {"caret", &Runner::caret},
        {"choose", &Runner::choose},
        {"paste", &Runner::paste},
        {"wait", &Runner::wait},
        {"expect text", &Runner::expectText},
        {"expect window-text", &Runner::expectWindowText},
        {"expect field", &Runner::expectField},
        {"field", &Runner::setField},
        {"expect enabled", &Runner::expectEnabled},
        {"expect thumb", &Runner::expectThumb},
        {"expect disabled", &Runner::expectEnabled},
        {"expect exists", &Runner::expectExists},
        {"expect gone", &Runner::expectExists},
        {"expect rect", &Runner::expectRect},
        {"expect size", &Runner::expectSize},
        {"expect iconic", &Runner::expectIconic},
        {"expect topmost", &Runner::expectTopmost},
        {"expect msgbox", &Runner::expectMsgbox},
        {"expect msgbox-caption", &Runner::expectMsgboxCaption},
        {"expect msgboxes", &Runner::expectMsgboxes},
        {"dismiss", &Runner::dismiss},
        {"expect no-msgbox", &Runner::expectNoMsgbox},
        {"expect dialog", &Runner::expectDialog},
        {"expect no-dialog", &Runner::expectNoDialog},
        {"expect checked", &Runner::expectChecked},
        {"expect controls", &Runner::expectControls},
        {"expect line", &Runner::expectLine},
        {"expect popup-at", &Runner::expectPopupAt},
        {"expect no-popup", &Runner::expectNoPopup},
        {"expect lines", &Runner::expectLines},
        {"expect mode", &Runner::expectMode},
        {"expect position", &Runner::expectPosition},
        {"expect aux-volume", &Runner::expectAuxVolume},
        {"expect beeps", &Runner::expectBeeps},
        {"expect file", &Runner::expectFile},
        {"expect file-missing", &Runner::expectFileMissing},
        {"expect pixel", &Runner::expectPixel},
        {"expect exit", &Runner::expectExit},
        {"mark", &Runner::mark},
        {"expect commands", &Runner::expectCommands},
        {"expect last-play", &Runner::expectLastPlay},
        {"screenshot", &Runner::screenshot},
    };
    return table;
}

Runner::~Runner() {
    // A program still running is asked to quit by the harness.
    harness_.reset();
    lock_.reset();
    kernel::testing::setModulePath("");
    kernel::testing::setRuntimeDir("");
    kernel::testing::failLocalAllocAfter(-1);
    if (programDir_.empty()) return;
    if (options_.keepDirectory) {
        std::printf("%s: program directory %s\n", file_.c_str(), programDir_.c_str());
        return;
    }
    std::error_code ec;
    fs::permissions(programDir_, fs::perms::owner_all, fs::perm_options::add, ec);  // after read-only
    fs::remove_all(programDir_, ec);
}

bool Runner::prepare() {
    std::string pattern = (fs::temp_directory_path() / "korva-scenario-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        report(0, "a temporary program directory", "an error making it");
        ++totals_.failed;
        return false;
    }
    programDir_ = pattern;
    runDir_ = programDir_ / ".run";
    std::error_code ec;
    fs::create_directory(runDir_, ec);
    fs::permissions(runDir_, fs::perms::owner_all, ec);
    kernel::testing::setModulePath((programDir_ / kProgramFile).string());
    kernel::testing::setRuntimeDir(runDir_.string());
    kernel::testing::failLocalAllocAfter(-1);
    clock::useVirtual(0);
    mm::useBackend(mm::inProcessBackend());
    mm::sim::reset();
    return true;
}

bool Runner::validate(const Script& script) {
    bool ok = true;
    for (const Step& s : script.steps) {
        if (s.op != "expect field" && s.op != "field") continue;
        std::string error;
        std::optional<FieldRef> ref = findField(s.args[0].text, error);
        if (!ref) {
            cannot(s, error, quoteText(s.args[0].text));
            ok = false;
            continue;
        }
        fields_[s.line] = *ref;
    }
    return ok;
}

Totals Runner::run(const Script& script) {
    for (const ParseError& e : script.errors) {
        report(e.line, e.expected, e.got);
        ++totals_.failed;
    }
    if (!script.errors.empty() || !validate(script)) return totals_;
    scriptDir_ = fs::absolute(fs::path(file_)).parent_path();
    if (!prepare()) return totals_;
    for (const Step& s : script.steps) {
        auto it = handlers().find(s.op);
        if (it == handlers().end()) {
            cannot(s, "a step this runner knows", quoteText(s.op));
            break;
        }
        if ((this->*(it->second))(s) == Go::stop) break;
        if (!waitIdle(s)) break;
        // A program that has ended lets go of its instance lock, as its process would.
        if (harness_ && !harness_->running()) lock_.reset();
    }
    return totals_;
}

// ---- before and around the start

Go Runner::file(const Step& s) {
    std::ofstream out(programDir_ / s.args[0].text, std::ios::binary | std::ios::trunc);
    out << s.args[1].text;
    out.close();
    if (!out) return cannot(s, "the file " + s.args[0].text + " written", "an error writing it");
    return Go::on;
}

Go Runner::directory(const Step& s) {
    std::error_code error;
    fs::path path = programDir_ / s.args[0].text;
    fs::remove(path, error);
    if (!fs::create_directory(path, error)) return cannot(s, "the directory " + s.args[0].text + " made", error.message());
    return Go::on;
}

// Root writes anywhere: the runner then goes on as nobody, who is given the directory (so
// that it can still read it and clear it at the end) but may not write in it.
Go Runner::readOnly(const Step& s) {
    std::error_code error;
    if (::geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(programDir_, error))
            if (::lchown(entry.path().c_str(), 65534, 65534) != 0) return cannot(s, "the program's files given to nobody", std::strerror(errno));
        if (::chown(programDir_.c_str(), 65534, 65534) != 0) return cannot(s, "the program's directory given to nobody", std::strerror(errno));
    }
    fs::permissions(programDir_, fs::perms::owner_read | fs::perms::owner_exec, error);
    if (error) return cannot(s, "the program's directory made read-only", error.message());
    if (::geteuid() == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            return cannot(s, "the runner running as nobody", std::strerror(errno));
        ::prctl(PR_SET_DUMPABLE, 1);  // the leak checker looks at the process's threads
    }
    if (::access(programDir_.c_str(), W_OK) == 0) return cannot(s, "the program's directory read-only", "it can be written");
    return Go::on;
}

Go Runner::setting(const Step& s) {
    std::string ini = (programDir_ / "KORVA.INI").string();
    BOOL ok = FALSE;
    onProgram([&] { ok = WritePrivateProfileString("Settings", s.args[0].text.c_str(), s.args[1].text.c_str(), ini.c_str()); });
    if (!ok) return cannot(s, "the setting " + s.args[0].text + " written", "the profile call failing");
    return Go::on;
}

Go Runner::drive(const Step& s) {
    std::string value = s.args[0].text;
    if (value == "image") {
        fs::path p(s.args[1].text);
        value = (p.is_absolute() ? p : scriptDir_ / p).string();
    }
    std::string error;
    onProgram([&] { error = mm::selectDrive(value, scriptDir_.string()).message; });
    if (!error.empty()) return cannot(s, "a drive the device can use", quoteText(error));
    return Go::on;
}

Go Runner::deviceStep(const Step& s) {
    bool absent = s.args[0].text == "absent";
    device([&] {
        mm::sim::deviceAbsent(absent);
        return true;
    });
    return Go::on;
}

Go Runner::aux(const Step& s) {
    const std::string& kind = s.args[0].text;
    if (kind == "error" && (s.args[1].number < 1 || s.args[1].number > 65535))
        return cannot(s, "an error number 1 to 65535", str(s.args[1].number));
    device([&] {
        if (kind == "ok") mm::sim::setAux(mm::sim::Aux::Ok);
        else if (kind == "none") mm::sim::setAux(mm::sim::Aux::None);
        else mm::sim::setAux(mm::sim::Aux::Error, static_cast<uint16_t>(s.args[1].number));
        return true;
    });
    return Go::on;
}

Go Runner::disc(const Step& s) {
    std::vector<uint32_t> frames;
    for (const Arg& a : s.args) frames.push_back(static_cast<uint32_t>(a.number));
    if (!device([&] { return mm::sim::insertDisc(frames); }))
        return cannot(s, "the simulated drive to take the disc", "another drive selected");
    return Go::on;
}

Go Runner::discOut(const Step& s) {
    if (!device([] { return mm::sim::removeDisc(); })) return cannot(s, "the simulated drive", "another drive selected");
    return Go::on;
}

Go Runner::tray(const Step& s) {
    bool open = s.args[0].text == "open";
    if (!device([&] { return open ? mm::sim::trayOpen() : mm::sim::trayClosed(); }))
        return cannot(s, "the simulated drive", "another drive selected");
    return Go::on;
}

Go Runner::externalPlay(const Step& s) {
    int track = static_cast<int>(s.args[0].number);
    uint32_t frames = static_cast<uint32_t>(s.args[1].number);
    if (!device([&] { return mm::sim::externalPlay(track, frames); }))
        return cannot(s, "a disc ready with track " + str(track), "no disc ready or no such track");
    return Go::on;
}

Go Runner::volume(const Step& s) {
    long long l = s.args[0].number, r = s.args[1].number;
    if (l > 65535 || r > 65535) return cannot(s, "volumes 0 to 65535", str(l) + " " + str(r));
    device([&] {
        mm::sim::setVolumeFromOutside(static_cast<uint16_t>(l), static_cast<uint16_t>(r));
        return true;
    });
    return Go::on;
}

Go Runner::timerFail(const Step& s) {
    timerFail_ = s.args[0].text == "on";
    bool fail = timerFail_;
    onProgram([fail] { user::setTimerFailure(fail); });
    return Go::on;
}

Go Runner::allocFail(const Step& s) {
    kernel::testing::failLocalAllocAfter(s.args[0].text == "on" ? 0 : -1);
    return Go::on;
}

Go Runner::start(const Step& s) {
    if (running()) return cannot(s, "the player not yet running", "it running");
    int show = s.args.empty() ? SW_SHOWNORMAL : static_cast<int>(s.args[0].number);
    uint64_t now = clock::nowMs();
    harness_.reset();
    lock_.reset();
    // A fresh process: the state record as the program starts it, no boxes shown yet.
    state.~PlayerState();
    new (&state) PlayerState();
    msgbox::clearShown();
    held_.reset();
    lock_ = std::make_unique<kernel::InstanceLock>(runDir_.string(), kernel::programName());
    HINSTANCE previous = lock_->state() == kernel::LockState::HeldByOther ? HINSTANCE(1) : HINSTANCE();
    bool timerFail = timerFail_;
    testing::Harness::Options options;
    options.clockStartMs = now;
    harness_ = std::make_unique<testing::Harness>(
        [show, previous, timerFail] {
            user::setTimerFailure(timerFail);
            static char commandLine[] = "";
            return WinMain(HINSTANCE(1), previous, commandLine, show);
        },
        options);
    return Go::on;
}

Go Runner::secondCopy(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    kernel::InstanceLock second(runDir_.string(), kernel::programName());
    if (second.state() != kernel::LockState::HeldByOther)
        return cannot(s, "the first copy holding the instance lock", "the lock free");

    struct Outcome {
        bool returned = false;
        int code = -1;
    };
    auto outcome = std::make_shared<Outcome>();
    std::vector<HWND> before, after;
    auto visibleTops = [](std::vector<HWND>& out) {
        out.clear();
        if (user::Window* d = user::win(user::desktop()))
            for (HWND h : d->children)
                if (user::Window* w = user::win(h); w && (w->style & WS_VISIBLE)) out.push_back(h);
    };
    harness_->call([&] { visibleTops(before); });
    // The second copy runs on the program's thread, as the only thread that may make
    // windows; it is meant to return before it makes any.
    harness_->call([outcome] {
        static char commandLine[] = "";
        outcome->code = WinMain(HINSTANCE(2), HINSTANCE(1), commandLine, SW_SHOWNORMAL);
        outcome->returned = true;
    });
    if (!outcome->returned) return cannot(s, "the second copy to return at once", "it still running");
    harness_->call([&] { visibleTops(after); });
    std::string got;
    if (outcome->code != 0) got = "exit code " + str(outcome->code);
    if (after != before) got += std::string(got.empty() ? "" : " and ") + "a change in the windows shown";
    return check(s, got.empty(), "the second copy to return 0 and show nothing", got);
}

Go Runner::close(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    HWND main = mainWindow();
    if (!main) return cannot(s, "a main window to close", "none");
    harness_->call([main] { SendMessage(main, WM_CLOSE, 0, 0); });
    for (int i = 0; i < kCloseSteps && harness_->running(); ++i) harness_->advance(kCloseStepMs);
    if (harness_->running()) return cannot(s, "the program to end after WM_CLOSE", "it still running");
    lock_.reset();
    return Go::on;
}

// ---- input

Go Runner::pointerOnControl(const Step& s) {
    HWND c{};
    if (needControl(s, c) == Go::stop) return Go::stop;
    long long id = s.args[0].number;
    std::string part = s.args.size() > 1 ? s.args[1].text : "";
    std::string what = str(id) + " " + part;
    POINT p{};
    if (s.op == "release" && held_ && held_->first == what) {
        p = held_->second;
    } else if (part.empty()) {
        RECT r = screenRect(c);
        p = POINT{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
    } else {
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
        ok = controls::scrollBarPartPoint(c, ScrollPart::thumb, from) && controls::scrollBarThumbPoint(c, pos, to);
    });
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
    if (!iconic) return cannot(s, "the main window minimised", main ? "it not minimised" : "no main window");
    int x = r.left + static_cast<int>(s.args[0].number), y = r.top + static_cast<int>(s.args[1].number);
    if (s.op == "click-icon") harness_->click(x, y);
    else harness_->press(x, y);
    return Go::on;
}

Go Runner::key(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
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
        for (size_t i = 0; i < m->items.size() && i < popup->itemRects.size(); ++i) {
            // The first item with the id that can be chosen: a menu may hold the id twice
            // (the system menu's own grayed Minimize and the program's appended one).
            const menu::Item& item = m->items[i];
            if (item.id != id || (item.flags & (MF_SEPARATOR | MF_POPUP))) continue;
            if (!menu::selectable(item)) {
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
    harness_->click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return Go::on;
}

Go Runner::paste(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    std::string text = s.args[0].text;
    harness_->call([&] { user::setClipboardText(text); });
    harness_->key('V', false, false, true);
    return Go::on;
}

Go Runner::wait(const Step& s) {
    auto ms = static_cast<uint64_t>(s.args[0].number);
    if (running()) harness_->advance(ms);
    else clock::advanceVirtual(ms);
    return Go::on;
}

// ---- expectations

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
        LRESULT length = SendMessage(c, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length < 0) return;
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
        if (user::Window* w = main ? user::win(main) : nullptr) text = w->text;
    });
    if (!main) return check(s, false, "window text " + quoteText(s.args[0].text), "no main window");
    return check(s, text == s.args[0].text, "window text " + quoteText(s.args[0].text), quoteText(text));
}

Go Runner::expectField(const Step& s) {
    const Arg& want = s.args[1];
    FieldValue v;
    FieldRef ref = fields_.at(s.line);
    onProgram([&] { v = readField(ref); });
    bool ok = want.isText ? (std::holds_alternative<std::string>(v) && std::get<std::string>(v) == want.text)
                          : (std::holds_alternative<long long>(v) && std::get<long long>(v) == want.number);
    std::string expected = s.args[0].text + " " + (want.isText ? quoteText(want.text) : str(want.number));
    return check(s, ok, expected, valueText(v));
}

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
    onProgram([&] { pos = GetScrollPos(c, SB_CTL); });
    return check(s, pos == s.args[1].number, expected, str(pos));
}

Go Runner::expectEnabled(const Step& s) {
    long long id = s.args[0].number;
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
    bool exists = static_cast<bool>(control(id));
    return check(s, exists == wantExists, controlName(id) + (wantExists ? " to exist" : " gone"),
                 exists ? "it there" : "none");
}

Go Runner::expectRect(const Step& s) {
    long long id = s.args[0].number;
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
    long long gw = r.right - r.left, gh = r.bottom - r.top;
    return check(s, gw == w && gh == h, expected, str(gw) + " x " + str(gh));
}

Go Runner::expectIconic(const Step& s) {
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
        if (user::Window* w = user::win(main)) topmost = w->topmost;
    });
    return check(s, topmost == want, std::string("main window ") + (want ? "top-most" : "not top-most"),
                 topmost ? "top-most" : "not top-most");
}

Go Runner::expectMsgbox(const Step& s) {
    std::optional<msgbox::Info> box = msgbox::current();
    std::string expected = "a message box " + quoteText(s.args[0].text);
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
    if (!msgbox::current() || !msgbox::press(IDOK)) return cannot(s, "a message box with OK to dismiss", "none");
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
        HMENU m = popup ? state.hPopupMenu : (main ? GetSystemMenu(main, FALSE) : HMENU());
        haveMenu = static_cast<bool>(m);
        if (m) st = GetMenuState(m, static_cast<UINT>(id), MF_BYCOMMAND);
    });
    if (!haveMenu) return check(s, false, expected, "no " + s.args[0].text + " menu");
    if (st == static_cast<UINT>(-1)) return check(s, false, expected, "no such item");
    bool checked = (st & MF_CHECKED) != 0;
    return check(s, checked == want, expected, checked ? "checked" : "not checked");
}

Go Runner::expectControls(const Step& s) {
    long long n = 0;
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
    return check(s, p == want, "position " + tmsfText(want), tmsfText(p));
}

Go Runner::expectAuxVolume(const Step& s) {
    uint32_t v = mm::sim::auxVolume();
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
    return check(s, content == s.args[1].text, expected, quoteText(content));
}

Go Runner::expectFileMissing(const Step& s) {
    std::error_code ec;
    bool exists = fs::exists(programDir_ / s.args[0].text, ec);
    return check(s, !exists, "no file " + s.args[0].text, "the file there");
}

Go Runner::expectPixel(const Step& s) {
    int x = static_cast<int>(s.args[0].number), y = static_cast<int>(s.args[1].number);
    auto want = static_cast<uint32_t>(s.args[2].number);
    std::string expected = "pixel " + str(x) + "," + str(y) + " " + colourText(want);
    const display::Screen& screen = display::screen();
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height)
        return check(s, false, expected, "a point off the screen");
    uint32_t got = display::pixelAt(x, y);
    return check(s, got == want, expected, colourText(got));
}

Go Runner::expectExit(const Step& s) {
    std::string expected = "exit " + str(s.args[0].number);
    if (!harness_) return check(s, false, expected, "no player started");
    if (harness_->running()) return check(s, false, expected, "the program still running");
    return check(s, harness_->exitCode() == s.args[0].number, expected, "exit " + str(harness_->exitCode()));
}

Go Runner::mark(const Step&) {
    mark_ = mm::sim::commandCount();
    return Go::on;
}

Go Runner::expectCommands(const Step& s) {
    std::vector<std::string> got = mm::sim::commandsSince(mark_);
    std::vector<std::string> want = splitCommands(s.args[0].text);
    return check(s, got == want, "commands " + quoteText(joinCommands(want)), quoteText(joinCommands(got)));
}

Go Runner::expectLastPlay(const Step& s) {
    std::string got = mm::sim::lastPlay();
    return check(s, got == s.args[0].text, "last play " + quoteText(s.args[0].text),
                 got.empty() ? "no play" : quoteText(got));
}

Go Runner::screenshot(const Step& s) {
    bool ok = false;
    onProgram([&] { ok = display::writePng(s.args[0].text); });
    if (!ok) return cannot(s, "a screenshot written to " + s.args[0].text, "an error writing it");
    return Go::on;
}

}  // namespace

Totals runScriptFile(const std::string& path, const RunOptions& options) {
    std::string text;
    if (!readFile(path, text)) {
        std::printf("%s:0: expected a readable script, got none\n", path.c_str());
        return Totals{0, 1};
    }
    Script script = parseScript(text);
    Runner runner(path, options);
    return runner.run(script);
}

}  // namespace korva::scenario
