// A drag source for the desktop tests: drops one file on a window by the X drag-and-drop
// protocol (XDND), as a file manager does: XdndEnter and XdndPosition to the window, the
// target's XdndStatus, XdndDrop, the selection asked for as text/uri-list and given, and
// the target's XdndFinished.
// Usage: xdnd_drop WINDOW-ID X Y URI   (X, Y: on the screen, within the window)
// Exit status: 0 the target took the drop, 1 it refused it or did not answer, 2 usage.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Display* dpy = nullptr;
// Both ids are set in main before any message goes out; source travels in each message so that the
// target knows which window to answer.
Window source = 0, target = 0;

Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

// The four arguments fill data.l[1] to data.l[4], as data.l[0] is kept for the source window. With
// an empty event mask the server delivers the event to the client that created the target window.
void sendToTarget(Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = dpy;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XFlush(dpy);
}

// The next event within the time left; false when none came.
bool nextEvent(XEvent& e, std::chrono::steady_clock::time_point deadline) {
    // XPending also counts events already read into Xlib's queue, which a poll of the socket alone
    // would miss. The poll's result is not needed: the loop looks at the queue and the time left
    // again.
    while (!XPending(dpy)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, int(left.count()));
    }
    XNextEvent(dpy, &e);
    return true;
}

// Gives the XDND version the target announces, or -1 when the property is missing or is not a
// single 32-bit item.
long awareVersion() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long version = -1;
    // Xlib hands back format 32 data as an array of long, even where long is 64 bits wide, hence
    // the cast below.
    if (XGetWindowProperty(dpy, target, atom("XdndAware"), 0, 1, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        version = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return version;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: xdnd_drop WINDOW-ID X Y URI\n");
        return 2;
    }
    // Base 0 takes the window id in decimal or, with 0x in front, in hexadecimal.
    target = Window(std::strtoul(argv[1], nullptr, 0));
    long x = std::atol(argv[2]), y = std::atol(argv[3]);
    // Each line of a text/uri-list ends in CR LF, the last one too.
    std::string uris = std::string(argv[4]) + "\r\n";
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "xdnd_drop: no display\n");
        return 1;
    }
    long version = awareVersion();
    if (version < 3) {
        std::fprintf(stderr, "xdnd_drop: window 0x%lx takes no drops (XdndAware %ld)\n", target, version);
        return 1;
    }
    // The exchange runs at the lower of the target's version and 5.
    if (version > 5) version = 5;
    // Never mapped: it only owns the selection and receives the replies.
    source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    Atom selection = atom("XdndSelection"), uriList = atom("text/uri-list"), copy = atom("XdndActionCopy");
    // Taken before XdndEnter, so that the source can already answer when the target asks for the
    // data.
    XSetSelectionOwner(dpy, selection, source, CurrentTime);

    // One limit for the whole exchange, not for each event.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The version sits in the top byte, so 5 gives 0x05000000; bit 0 stays clear because the one
    // type offered fits in the message itself.
    sendToTarget(atom("XdndEnter"), version << 24, long(uriList), None, None);
    // The point is packed with x in the high half: 100, 50 gives 0x00640032.
    sendToTarget(atom("XdndPosition"), 0, (x << 16) | y, CurrentTime, long(copy));
    bool dropped = false;
    XEvent e;
    while (nextEvent(e, deadline)) {
        if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus")) {
            if (!(e.xclient.data.l[1] & 1)) {
                std::fprintf(stderr, "xdnd_drop: the window does not accept the drop\n");
                sendToTarget(atom("XdndLeave"), 0, 0, 0, 0);
                return 1;
            }
            // A target may send more than one status; the flag keeps the drop to one.
            if (!dropped) sendToTarget(atom("XdndDrop"), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (e.type == SelectionRequest) {
            XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = dpy;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // A property of None tells the requestor it was refused, so a request for another type
            // still gets an answer.
            reply.xselection.property = None;
            if (r.selection == selection && r.target == uriList && r.property != None) {
                XChangeProperty(dpy, r.requestor, r.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
                reply.xselection.property = r.property;
            }
            XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
            XFlush(dpy);
        } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
            // The accepted bit of XdndFinished exists from version 5 on; below that, its arrival
            // counts as taken.
            bool taken = version < 5 || (e.xclient.data.l[1] & 1);
            if (!taken) std::fprintf(stderr, "xdnd_drop: the window did not take the drop\n");
            return taken ? 0 : 1;
        }
    }
    std::fprintf(stderr, "xdnd_drop: the window did not answer (%s)\n", dropped ? "after the drop" : "to the position");
    return 1;
}
