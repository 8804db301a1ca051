#include "platform/entry/start_hooks.h"

#include <vector>

namespace korva::entry {
namespace {

// A function's static, so that registrations from other files' static objects find it
// made whatever the order of their initialisation.
std::vector<StartHook>& hooks() {
    static std::vector<StartHook> list;
    return list;
}

}  // namespace

bool addStartHook(StartHook hook) {
    hooks().push_back(hook);
    return true;
}

void runStartHooks() {
    for (StartHook hook : hooks()) hook();
}

}  // namespace korva::entry
