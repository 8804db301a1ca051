// The scenario runner's state and its steps, shared by the files that hold them:
// runner.cpp (the step table and the run), steps_setup.cpp (before and around the start),
// steps_input.cpp (input) and steps_expect.cpp (expectations).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/state.h"
#include "platform/kernel/instance_lock.h"
#include "platform/testing/harness.h"
#include "platform/user/dialogs/dialog_data.h"
#include "platform/user/window.h"
#include "platform/win16.h"
#include "tools/scenario/fields.h"
#include "tools/scenario/runner.h"
#include "tools/scenario/script.h"

namespace korva::scenario {

namespace fs = std::filesystem;

inline std::string str(long long v) { return std::to_string(v); }

// The whole of a file; false when it cannot be read.
bool readFile(const fs::path& path, std::string& out);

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

}  // namespace korva::scenario
