// A header of the skin reaching up into playback, with no call that a link would see:
// the include check must report this line.
#include "playback/sequence.h"
