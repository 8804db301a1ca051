/*
 * Takes one script from text to totals. runScriptFile() reads and parses it, and Runner::run()
 * then passes it through validate(), prepare() and a loop that looks up each step's op in
 * handlers() and calls the member function found there. The step functions share the Runner's
 * members, such as harness_, lock_, fields_ and totals_, so the order of the steps matters.
 * prepare() has to come before the first step, because it makes the program directory and sets the
 * clock and the drive. The destructor takes the directory and the hooks down again however the
 * loop ended.
 */
#include "tools/scenario/runner.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "platform/kernel/clock.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/mmsystem/device_backend.h"
#include "platform/mmsystem/sim_drive.h"

#include "tools/scenario/runner_steps.h"

namespace korva::scenario {
namespace {

// The program file's name in the program directory; the instance lock takes its name.
constexpr char kProgramFile[] = "korva";

}  // namespace

// Keyed by the op as parseLine() builds it, so expectations have two words joined by one space.
// Several ops may share a handler, which still gets the op in its Step. An op listed in forms()
// but not here would parse and then stop the run.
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
    // lock_ is declared after harness_, so implicit destruction would release the lock first; the
    // explicit resets end the program before its lock goes.
    lock_.reset();
    kernel::testing::setModulePath("");
    kernel::testing::setRuntimeDir("");
    kernel::testing::failLocalAllocAfter(-1);
    // Empty when the script was refused before prepare(), or when mkdtemp failed: there is nothing
    // to remove.
    if (programDir_.empty()) return;
    if (options_.keepDirectory) {
        std::printf("%s: program directory %s\n", file_.c_str(), programDir_.c_str());
        return;
    }
    // The error_code overloads keep a file system error from being thrown out of a destructor,
    // which would end the process.
    std::error_code ec;
    fs::permissions(programDir_, fs::perms::owner_all, fs::perm_options::add, ec);  // after read-only
    fs::remove_all(programDir_, ec);
}

bool Runner::prepare() {
    std::string pattern = (fs::temp_directory_path() / "korva-scenario-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        report(0, "a temporary program directory", "an error making it");
        ++totals_.failed;
        return false;
    }
    programDir_ = pattern;
    runDir_ = programDir_ / ".run";
    std::error_code ec;
    fs::create_directory(runDir_, ec);
    // Without perm_options this replaces the mode, leaving access for the owner alone. The
    // directory lies inside programDir_, so removing that removes it too.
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
            // The Go::stop that cannot() returns is ignored on purpose: the loop goes on, and each
            // bad name is reported and counted as one failure.
            cannot(s, error, quoteText(s.args[0].text));
            ok = false;
            continue;
        }
        // A line yields at most one step, so its number is a unique key.
        fields_[s.line] = *ref;
    }
    return ok;
}

// A script with any parse error or bad field name runs no step at all: two unreadable lines give 0
// passed, 2 failed.
Totals Runner::run(const Script& script) {
    for (const ParseError& e : script.errors) {
        report(e.line, e.expected, e.got);
        ++totals_.failed;
    }
    if (!script.errors.empty() || !validate(script)) return totals_;
    // Made absolute first, since the parent of a bare name such as "a.txt" would be empty.
    scriptDir_ = fs::absolute(fs::path(file_)).parent_path();
    if (!prepare()) return totals_;
    for (const Step& s : script.steps) {
        auto it = handlers().find(s.op);
        if (it == handlers().end()) {
            cannot(s, "a step this runner knows", quoteText(s.op));
            break;
        }
        // A failed expectation returns Go::on through check() and the script continues; only a
        // step that could not run ends it here.
        if ((this->*(it->second))(s) == Go::stop) break;
        // Lets the program settle, so that the next step sees the finished effect of this one. A
        // time-out has already been counted by waitIdle().
        if (!waitIdle(s)) break;
        // A program that has ended lets go of its instance lock, as its process would.
        if (harness_ && !harness_->running()) lock_.reset();
    }
    return totals_;
}

// Binary mode keeps the bytes as they are, line ends included. An empty file succeeds with an
// empty text.
bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The Runner is local so that its destructor has cleaned up before the totals reach the caller;
// main.cpp's child leaves by _exit, which runs no destructors of its own.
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
