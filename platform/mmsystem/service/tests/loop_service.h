// The service's loop on a thread of the test, in a runtime directory of its own, over the
// device in this process: for tests that control the drive (the simulated one, or a
// stand-in) while clients talk to the service over its socket.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <thread>

#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/service/device_service.h"
#include "platform/mmsystem/service/runtime_dir.h"
#include "platform/mmsystem/service/server.h"
#include "platform/mmsystem/service/socket.h"
#include "platform/mmsystem/service/tests/wire_calls.h"
#include "platform/testing/temp_dir.h"

namespace korva::cdd {

// A client of the service over one connection of its own, asking everything.
struct SocketClient {
    std::unique_ptr<Connection> conn;
    uint16_t device = 0;

    SocketClient() {
        Status opened = Connection::open(ConnectOptions{.autoStart = false}, conn);
        EXPECT_TRUE(opened) << opened.message;
    }
    OpenReply open(const std::string& drive) {
        OpenReply reply = ask<op::Open>(conn.get(), OpenRequest{.shareable = true, .drive = drive, .baseDir = "/"}, {.error = 0xFFFFFFFF});
        if (reply.error == 0) device = reply.device;
        return reply;
    }
    mm::DeviceReply command(const mm::DeviceCommand& cmd) { return ask<op::Command>(conn.get(), {device, cmd}, {.error = 0xFFFFFFFF}); }
    mm::DeviceReply status(uint32_t item) {
        return command({.message = MCI_STATUS, .flags = MCI_STATUS_ITEM | MCI_WAIT, .hasBlock = true, .item = item});
    }
    int auxDevices() {
        CountReply reply;
        return callService<op::AuxNumDevs>(conn.get(), {}, reply) == CallStatus::Answered ? reply.count : -1;
    }
};

class LoopService {
public:
    // Starts the loop; a failure is the test's.
    void start(DeviceOptions options = {}) {
        ASSERT_FALSE(dir_.path().empty());
        ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        Status resolved = resolveServicePaths(paths_);
        ASSERT_TRUE(resolved) << resolved.message;
        UniqueFd listener;
        Status listenerStatus = listenAt(paths_.socket, listener);
        ASSERT_TRUE(listenerStatus) << listenerStatus.message;
        device_ = DeviceService::create(std::move(options));
        server_ = std::make_unique<Server>(std::move(listener), *device_, ServerOptions{.idleExitMs = 0, .maxLogBytes = 0});
        device_->attach(*server_);
        loop_ = std::thread([this] { server_->run(); });
    }
    void stop() {
        if (server_) server_->stop();
        if (loop_.joinable()) loop_.join();
        device_.reset();
        server_.reset();
        mm::selectDrive("none");
    }
    ~LoopService() { stop(); }

private:
    korva::testing::TempDir dir_;
    ServicePaths paths_;
    std::unique_ptr<DeviceService> device_;
    std::unique_ptr<Server> server_;
    std::thread loop_;
};

}  // namespace korva::cdd
