// What plays next when a play ends, the random choice of a track, and the play operations
// that the transport commands share with it.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// MM_MCINOTIFY of the main window: the A-B loop, a continuation, or the next track.
LRESULT onMciNotify(HWND hwnd, WPARAM code, LPARAM lParam);

// The next random track 1 to numTracks not yet played this cycle (marked played), or 0
// when a cycle is over and play is not continuous, or the disc has no tracks.
uint16_t chooseRandomTrack();
// The generator: seeding, and one draw of 0 to 32767.
void seedRandom(uint32_t seed);
uint16_t drawRandom();

// The first usable entry of the play list at programIndex or after it, moving programIndex
// onto it: entries naming a track the disc lacks are passed over. 0 at the list's end.
uint16_t programTrackAt();

// Makes track t current, refreshes the readouts and plays it with notification: to the
// track's end, the scan excerpt (0:10 to 0:15 frame 74), or to the disc's end for the last
// counted track. t = 0 stops the device. Nothing happens while there is no device.
void playTrack(HWND hwnd, uint16_t t);

void retireCurrentTrack();
void resetPlayed();
void clearAbMarks();
void resumePlay();
void cancelAb();
void playAbSegment();
