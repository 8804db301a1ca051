// The program's resources: dialog templates, menus, accelerator tables, bitmaps, icons and
// cursors, compiled from a resource script by korva-rc (tools/rc) into const tables that are
// linked into the executable. Names are matched without regard to case; a missing name
// gives null (or an empty span). A name may also be MAKEINTRESOURCE(n): it matches the
// resource written in the script with the number n as its name.
#pragma once

#include <cstdint>
#include <span>

namespace korva::res {

// One control of a dialog template. Coordinates are dialog units.
struct DialogItem {
    const char* className;  // "BUTTON", "STATIC", "SCROLLBAR", "LISTBOX", "EDIT", ... or any class name
    const char* text;       // "" when the script gives none
    uint16_t id;
    int16_t x, y, cx, cy;
    uint32_t style;  // exactly the bits the script names (WS_CHILD, WS_VISIBLE included); nothing is added
};

struct DialogTemplate {
    const char* name;
    uint32_t style;  // exactly the bits the script names (WS_POPUP, DS_SETFONT, ...)
    int16_t x, y, cx, cy;  // dialog units
    const char* caption;    // "" when none
    const char* className;  // private window class, or nullptr for the dialog manager's own
    const char* fontName;   // nullptr when the template names no font (system font)
    uint16_t pointSize;     // 0 when fontName is nullptr
    std::span<const DialogItem> items;  // in template order (tab and stacking order)
};

enum class MenuKind : uint8_t { Item, Separator, Popup };

struct MenuItem {
    MenuKind kind;
    const char* text;  // "" for a separator; may hold '&' and "\t" as written
    uint16_t id;       // 0 for separators and popups
    bool checked;
    bool grayed;
    bool disabled;
    // The items of a popup (empty for Item and Separator).
    const MenuItem* children;
    uint16_t childCount;

    std::span<const MenuItem> popupItems() const { return {children, childCount}; }
};

struct MenuTemplate {
    const char* name;
    std::span<const MenuItem> items;  // top level, usually popups
};

struct AccelEntry {
    // A virtual-key code when virtKey is set, else a character code ("^C" gives 3).
    uint16_t key;
    uint16_t id;
    bool virtKey;
    bool shift;
    bool control;
    bool alt;
};

struct AccelTable {
    const char* name;
    std::span<const AccelEntry> entries;
};

// A named image: the bytes of a whole standard file (.bmp, .ico or .cur) as the script named it.
struct ImageResource {
    const char* name;
    std::span<const uint8_t> bytes;
};

// Everything one resource script produced. korva-rc generates one per script and registers
// it with registerTable() from a static initialiser in the generated source.
struct ResourceTable {
    const char* script;  // file name of the script, for messages
    std::span<const DialogTemplate> dialogs;
    std::span<const MenuTemplate> menus;
    std::span<const AccelTable> accelerators;
    std::span<const ImageResource> bitmaps;
    std::span<const ImageResource> icons;
    std::span<const ImageResource> cursors;
};

// Makes a table's resources findable. Tables are searched in the order they were
// registered; an executable normally links exactly one.
void registerTable(const ResourceTable* table);
// Removes a table again (tests that register a table of their own).
void unregisterTable(const ResourceTable* table);

const DialogTemplate* findDialog(const char* name);
const MenuTemplate* findMenu(const char* name);
const AccelTable* findAccelerators(const char* name);
// The whole file's bytes, or an empty span when there is no such resource.
std::span<const uint8_t> findBitmap(const char* name);
std::span<const uint8_t> findIcon(const char* name);
std::span<const uint8_t> findCursor(const char* name);

}  // namespace korva::res
