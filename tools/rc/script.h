// A parsed resource script: what korva-rc read, before it becomes C++.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korva::rc {

// A style or id as written: numbers and identifiers joined by '|'. Identifiers stay
// symbolic; the C++ compiler resolves them against the platform headers.
struct Expr {
    std::vector<std::string> terms;  // each a C++ literal ("0x10u") or an identifier
    int line = 0;
    bool mentions(const std::string& name) const;
};

struct Control {
    std::string className;  // "BUTTON" ... or a private class name
    std::string text;
    Expr id;
    int x = 0, y = 0, cx = 0, cy = 0;
    Expr style;
    int line = 0;
};

struct Dialog {
    std::string name;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::optional<Expr> style;
    std::optional<std::string> caption;
    std::optional<std::string> className;
    std::optional<std::string> fontName;
    int pointSize = 0;
    std::vector<Control> controls;
    int line = 0;
};

struct MenuEntry {
    enum class Kind { Item, Separator, Popup } kind = Kind::Item;
    std::string text;
    Expr id;  // items only
    bool checked = false, grayed = false, disabled = false;
    std::vector<MenuEntry> children;  // popups only
    int line = 0;
};

struct Menu {
    std::string name;
    std::vector<MenuEntry> entries;
    int line = 0;
};

struct Accel {
    Expr key;  // a number literal or a VK_ identifier
    Expr id;
    bool virtKey = false, shift = false, control = false, alt = false;
    int line = 0;
};

struct AccelTable {
    std::string name;
    std::vector<Accel> entries;
    int line = 0;
};

struct Image {
    enum class Kind { Bitmap, Icon, Cursor } kind = Kind::Bitmap;
    std::string name;
    std::string file;  // as written, relative to the script's directory
    std::vector<uint8_t> bytes;  // filled and checked by loadImages()
    int line = 0;
};

// A header of named ids (IDS "file"): its names stand for their numbers in the script.
struct IdHeader {
    std::string file;  // as written, relative to the script's directory
    int line = 0;
};

struct Script {
    std::vector<IdHeader> idHeaders;
    std::vector<Dialog> dialogs;
    std::vector<Menu> menus;
    std::vector<AccelTable> accelerators;
    std::vector<Image> images;
};

// An error at a line of the script (line 0: the script as a whole).
struct Error {
    int line = 0;
    std::string message;
};

}  // namespace korva::rc
