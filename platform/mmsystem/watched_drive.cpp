#include "platform/mmsystem/watched_drive.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace korva::mm {
namespace {

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What the drive's thread and its askers share; the thread holds it too, so that a thread
// still stuck in the drive when the drive is closed ends on its own later.
struct Watch {
    std::unique_ptr<Drive> inner;
    WatchOptions options;

    std::mutex lock;  // guards everything below
    std::condition_variable wake;
    bool quit = false;
    bool refreshWanted = true;  // the first state is read at once
    enum class Tray { None, Eject, Close } tray = Tray::None;
    Media media = Media::NoDisc;
    bool tocRead = false;
    Toc toc;
    int64_t readAt = -1;       // when the state was last read
    int64_t callSince = -1;    // a call of the drive's under way since then
    bool overdue = false;      // that call passed its limit
    int64_t quietUntil = -1;   // after an overdue call: not asked again before then

    void say(const std::string& text) {
        if (options.report) options.report(text);
        else std::fprintf(stderr, "korva: %s\n", text.c_str());
    }

    // With `lock` held: marks a call past its limit, once.
    void checkLimitLocked(int64_t now) {
        if (callSince < 0 || overdue || now - callSince < options.limitMs) return;
        overdue = true;
        media = Media::NoDisc;
        tocRead = false;
        say("the CD drive did not answer within " + std::to_string(options.limitMs) + " ms; it reads as holding no disc");
    }

    // With `lock` held: asks the thread for a fresh state when the one held is old.
    void wantFreshLocked(int64_t now) {
        if (callSince >= 0 || (quietUntil >= 0 && now < quietUntil)) return;
        if (readAt < 0 || now - readAt >= options.refreshMs) {
            refreshWanted = true;
            wake.notify_one();
        }
    }

    void run() {
        std::unique_lock g(lock);
        for (;;) {
            wake.wait(g, [&] { return quit || refreshWanted || tray != Tray::None; });
            if (quit) return;
            Tray command = std::exchange(tray, Tray::None);
            refreshWanted = false;
            bool hadToc = tocRead && media == Media::Present;
            callSince = steadyMs();
            g.unlock();

            bool trayOk = true;
            if (command == Tray::Eject) trayOk = inner->eject();
            else if (command == Tray::Close) trayOk = inner->closeTray();
            Media m = inner->media();
            Toc t;
            bool haveToc = hadToc && command == Tray::None;
            bool readOk = false;
            if (m == Media::Present && !haveToc) readOk = inner->readToc(&t) && t.valid();

            g.lock();
            int64_t now = steadyMs();
            checkLimitLocked(now);
            callSince = -1;
            if (quit) return;
            if (overdue) {
                overdue = false;
                quietUntil = now + options.retryMs;
                say("the CD drive answered again; it is asked again in " + std::to_string(options.retryMs) + " ms");
            }
            if (!trayOk) say(command == Tray::Eject ? "the CD drive did not open its tray" : "the CD drive did not close its tray");
            media = m;
            if (m != Media::Present) tocRead = false;
            else if (!haveToc) {
                tocRead = readOk;
                if (readOk) toc = std::move(t);
            }
            readAt = now;
        }
    }
};

struct Watched {
    std::shared_ptr<Watch> watch;
    std::thread thread;
};

Watch& of(void* self) { return *static_cast<Watched*>(self)->watch; }

Media watchedMedia(void* self) {
    Watch& w = of(self);
    std::lock_guard g(w.lock);
    int64_t now = steadyMs();
    w.checkLimitLocked(now);
    w.wantFreshLocked(now);
    return w.media;
}

bool watchedReadToc(void* self, Toc* toc) {
    Watch& w = of(self);
    std::lock_guard g(w.lock);
    w.checkLimitLocked(steadyMs());
    if (w.media != Media::Present || !w.tocRead) return false;
    *toc = w.toc;
    return true;
}

bool watchedReadAudio(void* self, uint32_t lba, uint32_t count, int16_t* out) {
    return of(self).inner->readAudio(lba, count, out);
}

// The tray moves on the drive's thread; until it has, the drive reads as open (or, once
// closed, as holding no disc yet). A drive past its limit refuses.
bool moveTray(void* self, Watch::Tray command) {
    Watch& w = of(self);
    std::lock_guard g(w.lock);
    w.checkLimitLocked(steadyMs());
    if (w.overdue) return false;
    w.tray = command;
    w.media = command == Watch::Tray::Eject ? Media::TrayOpen : Media::NoDisc;
    w.tocRead = false;
    w.wake.notify_one();
    return true;
}

bool watchedEject(void* self) { return moveTray(self, Watch::Tray::Eject); }
bool watchedCloseTray(void* self) { return moveTray(self, Watch::Tray::Close); }

void watchedDestroy(void* self) {
    auto* d = static_cast<Watched*>(self);
    bool stuck;
    {
        std::lock_guard g(d->watch->lock);
        d->watch->quit = true;
        stuck = d->watch->callSince >= 0;
        d->watch->wake.notify_one();
    }
    // A thread stuck in the drive keeps its share of the state and ends when the drive
    // answers; the process need not wait for it.
    if (stuck) d->thread.detach();
    else d->thread.join();
    delete d;
}

}  // namespace

std::unique_ptr<Drive> watchDrive(std::unique_ptr<Drive> inner, WatchOptions options) {
    // Real drives only: the tray is the drive's own.
    static const DriveClass watchedClass{
        .name = "CD drive",
        .virtualTray = false,
        .ownLocking = true,
        .media = watchedMedia,
        .readToc = watchedReadToc,
        .readAudio = watchedReadAudio,
        .eject = watchedEject,
        .closeTray = watchedCloseTray,
        .destroy = watchedDestroy,
        .badSectors = [](void* self) { return of(self).inner->badSectors(); },
    };
    auto watch = std::make_shared<Watch>();
    watch->inner = std::move(inner);
    watch->options = std::move(options);
    auto* d = new Watched{watch, {}};
    d->thread = std::thread([watch] { watch->run(); });
    return std::make_unique<Drive>(watchedClass, d);
}

}  // namespace korva::mm
