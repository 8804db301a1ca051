// A skin file starting a track, as a mistake would: the test
// player_layers_refuse_an_upward_call builds it as a library at the skin's level and
// expects the link to fail on the call into playback.
#include "playback/sequence.h"

void layerProbeStartsATrack(HWND hwnd) { playTrack(hwnd, 1); }
