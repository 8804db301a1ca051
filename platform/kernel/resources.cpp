// Lookup of resources by name in the registered tables.
#include "platform/kernel/resources.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace korva::res {
namespace {

struct Registry {
    std::mutex lock;
    // Not owned: a table must stay in memory while it is listed here.
    std::vector<const ResourceTable*> tables;
};

// Built on first use, because tables register themselves from static initialisers in other source
// files, whose order against this one is not fixed.
Registry& registry() {
    static Registry r;
    return r;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (lower(*a) != lower(*b)) return false;
    }
    // True only when both strings ended together; "ab" against "abc" compares the terminator with
    // 'c'.
    return *a == *b;
}

// MAKEINTRESOURCE(n) is a pointer whose value is below 0x10000; it names the resource the
// script wrote as the number n, which korva-rc stores as "#n".
bool isIntResource(const char* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

template <class T, class Member>
const T* find(const char* name, Member member) {
    if (name == nullptr) return nullptr;
    // Room for the longest case, "#65535": six characters and the terminator.
    char numbered[8];
    // Must come before name is read as text, since a numeric name is not an address that can be
    // dereferenced.
    if (isIntResource(name)) {
        std::snprintf(numbered, sizeof numbered, "#%u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
        name = numbered;
    }
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (const ResourceTable* table : r.tables) {
        for (const T& entry : table->*member) {
            // The pointer leads into the table itself and is used after the lock is released, so
            // the entries must stay in place as long as a caller holds it.
            if (sameName(entry.name, name)) return &entry;
        }
    }
    return nullptr;
}

std::span<const uint8_t> bytesOf(const ImageResource* image) {
    return image ? image->bytes : std::span<const uint8_t>{};
}

}  // namespace

void registerTable(const ResourceTable* table) {
    if (table == nullptr) return;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Registering the same table again changes nothing, its place in the search order included.
    if (std::find(r.tables.begin(), r.tables.end(), table) == r.tables.end()) r.tables.push_back(table);
}

void unregisterTable(const ResourceTable* table) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // A table that is not listed is passed over without effect.
    std::erase(r.tables, table);
}

const DialogTemplate* findDialog(const char* name) {
    return find<DialogTemplate>(name, &ResourceTable::dialogs);
}

const MenuTemplate* findMenu(const char* name) { return find<MenuTemplate>(name, &ResourceTable::menus); }

const AccelTable* findAccelerators(const char* name) {
    return find<AccelTable>(name, &ResourceTable::accelerators);
}

std::span<const uint8_t> findBitmap(const char* name) {
    return bytesOf(find<ImageResource>(name, &ResourceTable::bitmaps));
}

std::span<const uint8_t> findIcon(const char* name) {
    return bytesOf(find<ImageResource>(name, &ResourceTable::icons));
}

std::span<const uint8_t> findCursor(const char* name) {
    return bytesOf(find<ImageResource>(name, &ResourceTable::cursors));
}

}  // namespace korva::res
