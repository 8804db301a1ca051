// Scenario steps before and around the start: files, settings, the drive, start and close.
#include "tools/scenario/runner_steps.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/kernel/clock.h"
#include "platform/kernel/module.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/sim_drive.h"
#include "platform/user/controls/control_points.h"
#include "platform/user/dialogs/msgbox_state.h"
#include "platform/user/loop.h"

namespace korva::scenario {
namespace {

// How long `close` runs the clock at most while waiting for the program to end.
constexpr int kCloseStepMs = 100;
// The limit is 600 steps of 100 ms, so one minute on the program's clock.
constexpr int kCloseSteps = 600;

}  // namespace

// Writes the second argument as the file's whole content. Binary mode keeps line ends exactly as
// the script spelled them, and truncation drops what an earlier step wrote under the same name.
Go Runner::file(const Step& s) {
    std::ofstream out(programDir_ / s.args[0].text, std::ios::binary | std::ios::trunc);
    out << s.args[1].text;
    out.close();
    // The stream is tested after close(), since buffered bytes may be written only then. A file
    // that could not be opened shows up here too.
    if (!out) return cannot(s, "the file " + s.args[0].text + " written", "an error writing it");
    return Go::on;
}

Go Runner::directory(const Step& s) {
    std::error_code error;
    fs::path path = programDir_ / s.args[0].text;
    // A file or an empty directory of that name makes way first. The result is not looked at,
    // because having nothing to remove is fine, and a name that is still taken makes
    // create_directory return false below.
    fs::remove(path, error);
    if (!fs::create_directory(path, error)) return cannot(s, "the directory " + s.args[0].text + " made", error.message());
    return Go::on;
}

// Root writes anywhere: the runner then goes on as nobody, who is given the directory (so
// that it can still read it and clear it at the end) but may not write in it.
Go Runner::readOnly(const Step& s) {
    std::error_code error;
    if (::geteuid() == 0) {
        // The files change owner before the directory does and while the process is still root;
        // once it runs as nobody it could not give them away. lchown changes a symbolic link
        // itself and leaves its target alone.
        for (const auto& entry : fs::recursive_directory_iterator(programDir_, error))
            if (::lchown(entry.path().c_str(), 65534, 65534) != 0) return cannot(s, "the program's files given to nobody", std::strerror(errno));
        if (::chown(programDir_.c_str(), 65534, 65534) != 0) return cannot(s, "the program's directory given to nobody", std::strerror(errno));
    }
    // Read and execute let the owner list and enter the directory, but not create, rename or
    // remove entries in it. Files already there keep their own modes.
    fs::permissions(programDir_, fs::perms::owner_read | fs::perms::owner_exec, error);
    if (error) return cannot(s, "the program's directory made read-only", error.message());
    if (::geteuid() == 0) {
        // The group goes first, because a process that has given up its user id may no longer
        // change its group. Setting the real, effective and saved ids together leaves no way back
        // to root, so later steps in this process run as nobody too.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            return cannot(s, "the runner running as nobody", std::strerror(errno));
        ::prctl(PR_SET_DUMPABLE, 1);  // the leak checker looks at the process's threads
    }
    // access() judges by the real user id, and root passes it whatever the mode says. It therefore
    // confirms both the new mode and, where the runner began as root, the change of user.
    if (::access(programDir_.c_str(), W_OK) == 0) return cannot(s, "the program's directory read-only", "it can be written");
    return Go::on;
}

Go Runner::setting(const Step& s) {
    std::string ini = (programDir_ / "KORVA.INI").string();
    BOOL ok = FALSE;
    // The lambda writes to the local ok by reference, so onProgram has to be done with it before
    // the next line reads it. As ok starts out FALSE, a call that never ran also counts as a
    // failure.
    onProgram([&] { ok = WritePrivateProfileString("Settings", s.args[0].text.c_str(), s.args[1].text.c_str(), ini.c_str()); });
    if (!ok) return cannot(s, "the setting " + s.args[0].text + " written", "the profile call failing");
    return Go::on;
}

Go Runner::drive(const Step& s) {
    std::string value = s.args[0].text;
    // An image path is taken relative to the script's directory: "drive image discs/one.cue"
    // selects scriptDir_/discs/one.cue, wherever the runner was started. Other values go to
    // selectDrive as the bare word.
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
    // Here and in aux and volume the lambda returns true only because device() takes a callable
    // with a bool result; these settings cannot be refused, so the result is dropped.
    device([&] {
        mm::sim::deviceAbsent(absent);
        return true;
    });
    return Go::on;
}

Go Runner::aux(const Step& s) {
    const std::string& kind = s.args[0].text;
    // The kind is tested first, so the second argument is read only for "error". The upper limit
    // protects the cast to 16 bits below, where 65536 would turn into 0.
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
    // Each argument is one track's length in frames, 75 to the second, kept in script order: "disc
    // 4:00 3:30" gives 18000 and 15750.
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
    // Checked before the casts to 16 bits, where 65536 would turn into 0 and set silence instead
    // of failing the step.
    if (l > 65535 || r > 65535) return cannot(s, "volumes 0 to 65535", str(l) + " " + str(r));
    device([&] {
        mm::sim::setVolumeFromOutside(static_cast<uint16_t>(l), static_cast<uint16_t>(r));
        return true;
    });
    return Go::on;
}

Go Runner::timerFail(const Step& s) {
    // The choice is kept in timerFail_ as well as sent to the program, because start() hands it on
    // to each new program it makes. The step therefore works before a start as well as after it.
    timerFail_ = s.args[0].text == "on";
    bool fail = timerFail_;
    onProgram([fail] { user::setTimerFailure(fail); });
    return Go::on;
}

Go Runner::allocFail(const Step& s) {
    // Unlike timer-fail, this goes straight to the allocator's test hook; no copy is kept in the
    // runner and start() does not set it again.
    kernel::testing::failLocalAllocAfter(s.args[0].text == "on" ? 0 : -1);
    return Go::on;
}

Go Runner::start(const Step& s) {
    if (running()) return cannot(s, "the player not yet running", "it running");
    int show = s.args.empty() ? SW_SHOWNORMAL : static_cast<int>(s.args[0].number);
    // Read before the old harness goes and given to the new one, so that time runs on across a
    // restart: if the last program stopped at 5000 ms, the next one begins at 5000 ms.
    uint64_t now = clock::nowMs();
    harness_.reset();
    // Must come before the new lock is made below. A second lock sees the first as held by another
    // even within this process, as secondCopy() relies on, so a lock left from the last start
    // would make this one look like a second copy.
    lock_.reset();
    // A fresh process: the state record as the program starts it, no boxes shown yet.
    state.~PlayerState();
    // The record is built again in the same storage, so its address stays the same for code that
    // refers to it.
    new (&state) PlayerState();
    msgbox::clearShown();
    held_.reset();
    lock_ = std::make_unique<kernel::InstanceLock>(runDir_.string(), kernel::programName());
    HINSTANCE previous = lock_->state() == kernel::LockState::HeldByOther ? HINSTANCE(1) : HINSTANCE();
    bool timerFail = timerFail_;
    testing::Harness::Options options;
    options.clockStartMs = now;
    // The lambda captures by value, since the program goes on using it after start() has returned
    // and its locals are gone.
    harness_ = std::make_unique<testing::Harness>(
        [show, previous, timerFail] {
            user::setTimerFailure(timerFail);
            static char commandLine[] = "";
            return WinMain(HINSTANCE(1), previous, commandLine, show);
        },
        options);
    return Go::on;
}

// Runs WinMain once more inside the running program, with a previous instance given, and compares
// its exit code and the visible top-level windows before and after. The lock probe comes first, so
// that a lock that is not held is reported as such.
Go Runner::secondCopy(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    kernel::InstanceLock second(runDir_.string(), kernel::programName());
    if (second.state() != kernel::LockState::HeldByOther)
        return cannot(s, "the first copy holding the instance lock", "the lock free");

    struct Outcome {
        bool returned = false;
        int code = -1;
    };
    // Shared, because the call below may come back while the second WinMain is still running. This
    // function then returns, and the lambda's own reference keeps the record alive for the late
    // writes.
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
    // The lists must hold the same handles in the same order. Both faults can be joined, as in
    // "exit code 1 and a change in the windows shown"; an empty text means the check passed.
    if (after != before) got += std::string(got.empty() ? "" : " and ") + "a change in the windows shown";
    return check(s, got.empty(), "the second copy to return 0 and show nothing", got);
}

Go Runner::close(const Step& s) {
    if (needRunning(s) == Go::stop) return Go::stop;
    HWND main = mainWindow();
    if (!main) return cannot(s, "a main window to close", "none");
    harness_->call([main] { SendMessage(main, WM_CLOSE, 0, 0); });
    // Advancing the clock lets the program handle what WM_CLOSE set going, and the loop stops as
    // soon as it has ended.
    for (int i = 0; i < kCloseSteps && harness_->running(); ++i) harness_->advance(kCloseStepMs);
    if (harness_->running()) return cannot(s, "the program to end after WM_CLOSE", "it still running");
    // Given back only once the program has ended, as the end of a real process would do, so that a
    // later start() finds no previous instance.
    lock_.reset();
    return Go::on;
}

}  // namespace korva::scenario
