// The online services' test server (test_server.py) for a test: started on 127.0.0.1 on a
// free port, answering from the files of a directory, ended with the test.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korva::online::testing {

class TestServer {
public:
    explicit TestServer(const std::filesystem::path& root) : root_(root) {
        std::string cmd = "exec python3 " + std::string(KORVA_SOURCE) + "/platform/online/tests/test_server.py " +
                          root.string();
        pipe_ = popen(cmd.c_str(), "r");
        int port = 0;
        if (pipe_ && std::fscanf(pipe_, "%d %d", &port, &pid_) == 2) base_ = "http://127.0.0.1:" + std::to_string(port);
    }
    ~TestServer() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        if (pipe_) pclose(pipe_);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool ok() const { return !base_.empty(); }
    const std::string& base() const { return base_; }
    // The requests so far, "USER-AGENT PATH" each.
    std::vector<std::string> requests() const {
        std::ifstream in(root_ / "requests.log");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Waits until `count` requests have come, for at most `seconds`; false when they did not.
    bool awaitRequests(size_t count, int seconds = 30) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (requests().size() < count) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // A fixture of tests/fixtures with @DISCID@ and @FREEDB@ filled in, as `as`.
    void fixture(const std::string& name, const std::string& as, const std::string& discId,
                 const std::string& freedb) const {
        std::ifstream in(std::filesystem::path(KORVA_SOURCE) / "platform/online/tests/fixtures" / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        for (auto [from, to] : {std::pair<std::string, std::string>{"@DISCID@", discId}, {"@FREEDB@", freedb}})
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        std::ofstream(root_ / as, std::ios::binary) << text;
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(root_ / name) << text; }

private:
    std::filesystem::path root_;
    FILE* pipe_ = nullptr;
    int pid_ = 0;
    std::string base_;
};

}  // namespace korva::online::testing
