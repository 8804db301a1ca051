// The service's event loop: accepts clients on the listening socket (same user only),
// reads their framed requests, hands each to the device side, writes replies and
// notifications, and ends by itself after a quiet spell with no client and nothing playing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/mmsystem/service/ops.h"
#include "platform/mmsystem/service/unique_fd.h"
#include "platform/mmsystem/service/wire.h"

namespace korva::cdd {

using ClientId = uint32_t;

// What the loop serves. Every call comes on the loop's thread.
struct RequestHandler {
    virtual ~RequestHandler() = default;
    // Handles one request; writes the reply fields after the sequence number. Malformed
    // arguments close the connection with no reply; an unknown request is answered
    // Unknown.
    virtual Served handle(ClientId client, uint16_t op, Reader& args, Writer& reply) = 0;
    // The client has gone (closed, refused, or dropped for a protocol fault).
    virtual void disconnected(ClientId client) = 0;
    // True while something plays: the service stays up for it with no client connected.
    virtual bool busy() = 0;
    // While busy() with no client: milliseconds until busy() is worth asking again (the
    // play cannot end sooner), so the loop sleeps until then.
    virtual int64_t busyRecheckMs() { return 1000; }
    // Time-driven work of the device (the end of a play range); returns how many
    // milliseconds from now it wants to be called again, or -1 for not before some event.
    virtual int64_t runDue() = 0;
    // A State message for `client` when what it watches has changed since it was last told:
    // the record written to `state`, and true. Asked before each reply or notification is
    // queued for the client, so that it never learns of a change before its state, and once
    // each turn of the loop, for changes nobody asked about.
    virtual bool stateUpdate(ClientId, Writer&) { return false; }
};

struct ServerOptions {
    // Exit this long after the service is idle with no client; 0 never.
    uint64_t idleExitMs = 60000;
    // A client that has not said hello this long after connecting is dropped.
    uint64_t helloTimeoutMs = 5000;
    // The log (standard error, when it is a file) is cut when it grows past this; 0 never.
    uint64_t maxLogBytes = 1 << 20;
    // The newest protocol version spoken; lower only to stand in for an older service
    // (which then greets and refuses as that version did).
    uint16_t protocolVersion = kProtocolVersion;
};

class Server {
public:
    Server(UniqueFd listener, RequestHandler& handler, ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Serves until the idle exit or stop(); returns 0.
    int run();
    // Thread-safe and async-signal-safe: makes run() return soon.
    void stop();
    // Thread-safe: queues a notification for a client; dropped if it has gone.
    void notify(ClientId client, uint16_t window, uint16_t code, uint16_t device);
    // Number of connected clients (loop thread).
    size_t clientCount() const;
    uint16_t protocolVersion() const;

    // A reply the handler gives later, for work that must not hold the loop (opening a
    // drive). Called on the loop thread inside handle(): no reply is sent for the request
    // now, and the client's further requests wait until it has been sent.
    struct ReplyToken {
        ClientId client = 0;
        uint32_t seq = 0;
    };
    ReplyToken deferReply();
    // Loop thread: sends the reply fields (after the sequence number) for a deferred
    // request; nothing when the client has gone.
    void sendReply(ReplyToken token, const Writer& fields);
    // Thread-safe: runs `work` on the loop thread soon.
    void post(std::function<void()> work);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korva::cdd
