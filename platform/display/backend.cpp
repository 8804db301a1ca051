#include "platform/display/backend.h"

#include <atomic>

namespace korva::display {

namespace {
// Read from any thread (wake), set once at start-up.
std::atomic<const Backend*> current{&headlessBackend};
}  // namespace

const Backend& backend() { return *current.load(std::memory_order_acquire); }

void setBackend(const Backend& b) { current.store(&b, std::memory_order_release); }

}  // namespace korva::display
