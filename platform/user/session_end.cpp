/*
 * Winds the program down by asking every top-level window, then telling each, then posting the
 * quit, and can print a message to stderr and syslog.
 */
#include "platform/user/session_end.h"

#include <errno.h>
#include <syslog.h>

#include <cstdio>
#include <vector>

#include "platform/user/window.h"
#include "platform/win16/user.h"

namespace korva::user {
namespace {

bool ending = false;  // the loop's thread only

}  // namespace

void endSession() {
    ending = true;
    // A copy, since handlers may destroy windows; IsWindow skips those already gone.
    std::vector<HWND> tops = win(desktop())->children;
    for (HWND t : tops)
        if (IsWindow(t)) send(t, WM_QUERYENDSESSION, 0, 0);
    for (HWND t : tops)
        if (IsWindow(t)) send(t, WM_ENDSESSION, TRUE, 0);
    PostQuitMessage(0);
}

bool sessionEnding() { return ending; }

void sayInsteadOfBox(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, caption, text);
    std::fflush(stderr);
    syslog(LOG_USER | LOG_WARNING, "%s: %s", caption, text);
}

void clearSessionEnd() { ending = false; }

}  // namespace korva::user
