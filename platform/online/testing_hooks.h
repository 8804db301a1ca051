// Hooks for tests of the online lookup (cdLookupOnline). Not for the player.
#pragma once

#include <cstdint>

#include "platform/online/network.h"

namespace korva::online::testing {

// Makes the lookup see `view` in place of this machine's network; null goes back to the
// real one. The test's view outlives its use.
void pretendNetwork(const NetworkView* view);

// How many lookups have gone to the services (a request on its way) since the program
// started: a lookup that asked nobody does not count.
uint32_t lookupsBegun();

// Forgets which discs were asked for while the program ran, as a new run of the program
// would; what KORVA.MIS remembers stays.
void forgetThisRun();

}  // namespace korva::online::testing
