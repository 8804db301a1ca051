// A GDI file calling USER, as a mistake would: the test layers_refuse_an_upward_call
// builds it as a library at GDI's level and expects the link to fail on the USER call.
#include "platform/win16.h"

void layerProbeCallsUser(HWND hwnd) { SendMessage(hwnd, 0, 0, 0); }
