// The end of the session (SIGTERM or SIGHUP to the program): every top-level window hears
// WM_QUERYENDSESSION and WM_ENDSESSION, then the program quits. From then on nobody is there
// to answer a message box, and a logout or a service manager must not wait on one: a box
// is said on standard error and in the system log instead, and its default button is
// taken at once.
#pragma once

namespace korva::user {

void endSession();
bool sessionEnding();
// What a message box asked for while the session ends: its text said, no window shown.
void sayInsteadOfBox(const char* caption, const char* text);
// A new session of the layer (the tests' reset).
void clearSessionEnd();

}  // namespace korva::user
