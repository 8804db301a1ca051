// LoadAccelerators and TranslateAccelerator over the compiled accelerator tables.
#include "platform/kernel/handles.h"
#include "platform/user/menus/accel_match.h"

namespace {

// A function-local static is built at first use, so it does not depend on the order in which other
// files' statics are set up.
korva::HandleTable<const korva::res::AccelTable*>& tables() {
    static korva::HandleTable<const korva::res::AccelTable*> t;
    return t;
}

bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name) {
    const korva::res::AccelTable* t = korva::res::findAccelerators(name);
    if (!t) return 0;
    // One handle per table: loading the same table again gives the same handle.
    HACCEL found;
    tables().forEach([&](uint16_t value, const korva::res::AccelTable*& entry) {
        if (entry == t) found = HACCEL(value);
    });
    return found ? found : HACCEL(tables().add(t));
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg) {
    if (!hwnd || !msg) return 0;
    // The table stores pointers, so get returns a pointer to one; it is null for a handle that is
    // not in the table.
    const korva::res::AccelTable* const* t = tables().get(accel.value);
    if (!t || !*t) return 0;
    korva::accel::KeyState keys{down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU)};
    const korva::res::AccelEntry* e = korva::accel::match((*t)->entries, msg->message, msg->wParam, keys);
    if (!e) return 0;
    // The high word 1 marks the command as coming from an accelerator. The command has been
    // handled when this returns, so the caller must not dispatch msg as well.
    SendMessage(hwnd, WM_COMMAND, e->id, MAKELPARAM(0, 1));
    return 1;
}
