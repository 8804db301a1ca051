// The hand-off socket: both ends. A request is "disc\0ARGUMENT\0WORKING-DIR\0" or "front\0",
// then the end of the sender's writing; the answer is '0' (taken) or '2' and the reason,
// then the end of the connection.
#include "platform/entry/disc_handoff.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "platform/kernel/instance_lock.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/service/drive_argument.h"
#include "platform/mmsystem/service/socket.h"
#include "platform/user/fd_watch.h"
#include "platform/user/front.h"

namespace korva::entry {
namespace {

using Clock = std::chrono::steady_clock;

// A request is a few hundred bytes; anything past this is no request of ours.
constexpr size_t kMaxRequest = 3 * PATH_MAX;
// Connections read at once; a new one beyond them ends the oldest.
constexpr size_t kMaxConnections = 4;
// How long a later copy waits: for the running copy's socket to appear (it has just
// started), and for its answer (the switch may wait for a drive).
constexpr auto kSocketWait = std::chrono::seconds(10);
constexpr auto kAnswerWait = std::chrono::seconds(30);

struct Handed {
    cdd::UniqueFd fd;
    std::string in;
    int watch = 0;
};

cdd::UniqueFd listener;
std::vector<std::unique_ptr<Handed>> handed;  // the loop's thread only

// The request's NUL-ended fields; false when it is not one.
bool fieldsOf(const std::string& in, std::vector<std::string>& out) {
    size_t at = 0;
    while (at < in.size()) {
        size_t end = in.find('\0', at);
        if (end == std::string::npos) return false;
        out.push_back(in.substr(at, end - at));
        at = end + 1;
    }
    return !out.empty();
}

std::string answerTo(const std::string& request) {
    std::vector<std::string> f;
    if (!fieldsOf(request, f)) return "2the request was not understood";
    if (f[0] == "front" && f.size() == 1) {
        user::bringToFront(user::mainWindow());
        return "0";
    }
    if (f[0] != "disc" || f.size() != 3) return "2the request was not understood";
    kernel::Status<> taken = takeDisc(f[1], f[2]);
    return taken ? "0" : "2" + taken.message;
}

void drop(Handed* h) {
    user::unwatchFd(h->watch);
    std::erase_if(handed, [h](const std::unique_ptr<Handed>& p) { return p.get() == h; });
}

// Reads what has come; once the sender has finished, answers and closes.
void readHanded(Handed* h) {
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(h->fd.get(), buf, sizeof buf, 0);
        if (n > 0) {
            h->in.append(buf, size_t(n));
            if (h->in.size() > kMaxRequest) return drop(h);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
        break;  // the end of the request, or a connection gone
    }
    std::string answer = answerTo(h->in);
    ::send(h->fd.get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(h);
}

void acceptHanded() {
    for (;;) {
        cdd::UniqueFd fd(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) return;
        uid_t uid = 0;
        if (!cdd::peerUid(fd.get(), uid) || uid != ::getuid()) {
            std::fprintf(stderr, "korva: refused a hand-off from a process that is not this user's\n");
            continue;
        }
        // A sender that says nothing makes room for the next one.
        if (handed.size() >= kMaxConnections) drop(handed.front().get());
        auto h = std::make_unique<Handed>();
        Handed* raw = h.get();
        h->fd = std::move(fd);
        h->watch = user::watchFd(raw->fd.get(), POLLIN, [raw] { readHanded(raw); });
        if (h->watch) handed.push_back(std::move(h));
    }
}

// This copy's request to the running one, and its answer ("" when none came).
std::string ask(const std::string& request) {
    std::string path = kernel::instanceSocketPath();
    cdd::UniqueFd fd;
    auto until = Clock::now() + kSocketWait;
    kernel::Status<> connected;
    // The running copy makes its socket once its display is open.
    while (!(connected = cdd::connectTo(path, fd)) && Clock::now() < until &&
           (connected.code == ENOENT || connected.code == ECONNREFUSED))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!connected) return {};
    if (!cdd::sendAll(fd.get(), std::vector<uint8_t>(request.begin(), request.end()))) return {};
    ::shutdown(fd.get(), SHUT_WR);
    std::string answer;
    char buf[4096];
    auto deadline = Clock::now() + kAnswerWait;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd.get(), POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) == 0) return {};
        ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        answer.append(buf, size_t(n));
        if (answer.size() > kMaxRequest) break;
    }
    return answer;
}

}  // namespace

kernel::Status<> takeDisc(const std::string& argument, const std::string& workingDir) {
    kernel::Status<> taken = cdd::switchToArgument(argument, workingDir);
    if (taken) user::bringToFront(user::mainWindow());
    return taken;
}

void takeHandedDiscs() {
    std::string path = kernel::instanceSocketPath();
    kernel::Status<> listening = path.empty() ? kernel::failure(ENOENT, "there is no runtime directory")
                                              : cdd::listenAt(path, listener);
    if (listening && user::watchFd(listener.get(), POLLIN, acceptHanded)) return;
    std::fprintf(stderr, "korva: a later start cannot hand its disc to this one: %s\n",
                 listening ? "the loop cannot watch the socket" : listening.message.c_str());
    listener.reset();
}

int handToRunningCopy(const std::optional<std::string>& disc) {
    char cwd[PATH_MAX];
    std::string dir = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    std::string request = "front";
    request += '\0';
    if (disc) {
        // A disc that this copy can tell will not open is not handed over.
        cdd::DriveArgument chosen = cdd::driveArgument(*disc, dir);
        kernel::Status<> usable =
            chosen.error.empty() ? mm::checkDrive(chosen.drive, chosen.workingDir) : kernel::failure(EINVAL, chosen.error);
        if (!usable) {
            std::fprintf(stderr, "korva: %s\n", usable.message.c_str());
            return 2;
        }
        request = "disc";
        request += '\0';
        request += *disc + '\0' + dir + '\0';
    }
    std::string answer = ask(request);
    if (answer == "0") return 0;
    if (!answer.empty() && answer[0] == '2') {
        std::fprintf(stderr, "korva: %s\n", answer.c_str() + 1);
        return 2;
    }
    std::fprintf(stderr, "korva: another copy runs, but it did not take the %s\n", disc ? "disc" : "request");
    return 1;
}

}  // namespace korva::entry
