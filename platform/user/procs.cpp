// Procedure instances: 32-bit tokens for code pointers, so that window procedures fit
// the LONG of SetWindowLong(GWL_WNDPROC) as they did on Win16.
#include <mutex>
#include <vector>

#include "platform/user/window.h"
#include "platform/win16/user.h"

namespace {

constexpr uint32_t kTokenBase = 0x50000000;

// Guards the list behind procs(); each reader and writer below takes it.
std::mutex procLock;
std::vector<void (*)()>& procs() {
    static std::vector<void (*)()> list;
    return list;
}

}  // namespace

// The token is the base plus the function's place in the list, so the third function gets
// 0x50000002. The list only grows, which keeps old tokens valid, and a function seen before gets
// its first token back. Null gives 0.
uint32_t korva::procToken(void (*fn)()) {
    if (!fn) return 0;
    std::lock_guard<std::mutex> g(procLock);
    auto& list = procs();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == fn) return kTokenBase + static_cast<uint32_t>(i);
    list.push_back(fn);
    return kTokenBase + static_cast<uint32_t>(list.size() - 1);
}

WNDPROC korva::user::procFromToken(uint32_t token) {
    std::lock_guard<std::mutex> g(procLock);
    auto& list = procs();
    // The lower bound is tested first, as the unsigned subtraction would wrap below it. A token
    // never handed out gives null, and CallWindowProc then returns 0.
    if (token < kTokenBase || token - kTokenBase >= list.size()) return nullptr;
    return reinterpret_cast<WNDPROC>(list[token - kTokenBase]);
}

uint32_t korva::user::tokenFromProc(WNDPROC proc) { return procToken(reinterpret_cast<void (*)()>(proc)); }

LRESULT CallWindowProc(FARPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC p = korva::user::procFromToken(proc.token);
    return p ? p(hwnd, msg, wParam, lParam) : 0;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}
