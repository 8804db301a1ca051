// C++ generation. Everything the script wrote reaches the output as a quoted string
// (escaped byte for byte), a number, or an identifier the lexer checked, so no script can
// put other code into the program.
#include "tools/rc/emit.h"

#include <cstdio>
#include <functional>

namespace korva::rc {
namespace {

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        }
    }
    return out + "\"";
}

std::string quoteOrNull(const std::optional<std::string>& s) { return s ? quote(*s) : "nullptr"; }

std::string join(const Expr& e) {
    std::string out;
    for (const std::string& t : e.terms) {
        if (!out.empty()) out += " | ";
        out += t;
    }
    return out;
}

std::string u32(const Expr& e) { return "static_cast<uint32_t>(" + join(e) + ")"; }
std::string u16(const Expr& e) { return "static_cast<uint16_t>(" + join(e) + ")"; }
const char* boolean(bool b) { return b ? "true" : "false"; }

// Writes lines and counts them, so that #line can point back into the generated file.
class Writer {
public:
    Writer(std::string script, std::string output) : script_(std::move(script)), output_(std::move(output)) {}

    void line(const std::string& text) {
        out_ += text;
        out_ += '\n';
        ++lines_;
    }
    // One line that holds expressions from the script's line `scriptLine`.
    void fromScript(int scriptLine, const std::string& text) {
        line("#line " + std::to_string(scriptLine) + " " + quote(script_));
        line(text);
        line("#line " + std::to_string(lines_ + 2) + " " + quote(output_));
    }
    std::string take() { return std::move(out_); }

private:
    std::string script_, output_;
    std::string out_;
    int lines_ = 0;
};

void emitDialogs(Writer& w, const Script& script) {
    for (size_t i = 0; i < script.dialogs.size(); ++i) {
        const Dialog& d = script.dialogs[i];
        if (d.controls.empty()) continue;
        w.line("const DialogItem dialog" + std::to_string(i) + "Items[] = {");
        for (const Control& c : d.controls) {
            w.fromScript(c.line, "    {" + quote(c.className) + ", " + quote(c.text) + ", " + u16(c.id) + ", " +
                                     std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.cx) +
                                     ", " + std::to_string(c.cy) + ", " + u32(c.style) + "},");
        }
        w.line("};");
    }
    if (script.dialogs.empty()) return;
    w.line("const DialogTemplate dialogs[] = {");
    for (size_t i = 0; i < script.dialogs.size(); ++i) {
        const Dialog& d = script.dialogs[i];
        std::string items = d.controls.empty() ? "{}" : "dialog" + std::to_string(i) + "Items";
        w.fromScript(d.style->line, "    {" + quote(d.name) + ", " + u32(*d.style) + ", " + std::to_string(d.x) + ", " +
                                        std::to_string(d.y) + ", " + std::to_string(d.cx) + ", " +
                                        std::to_string(d.cy) + ", " + quote(d.caption.value_or("")) + ", " +
                                        quoteOrNull(d.className) + ", " + quoteOrNull(d.fontName) + ", " +
                                        std::to_string(d.fontName ? d.pointSize : 0) + ", " + items + "},");
    }
    w.line("};");
}

// Emits the arrays of a menu level after those of its popups (which it points to);
// returns the array's name, or "" for an empty level.
std::string emitMenuLevel(Writer& w, const std::vector<MenuEntry>& entries, const std::string& base) {
    if (entries.empty()) return "";
    std::vector<std::string> childArrays;
    for (size_t i = 0; i < entries.size(); ++i) {
        childArrays.push_back(entries[i].kind == MenuEntry::Kind::Popup
                                  ? emitMenuLevel(w, entries[i].children, base + "_" + std::to_string(i))
                                  : "");
    }
    w.line("const MenuItem " + base + "[] = {");
    for (size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& e = entries[i];
        const char* kind = e.kind == MenuEntry::Kind::Item        ? "MenuKind::Item"
                           : e.kind == MenuEntry::Kind::Separator ? "MenuKind::Separator"
                                                                  : "MenuKind::Popup";
        std::string id = e.kind == MenuEntry::Kind::Item ? u16(e.id) : "0";
        std::string children = childArrays[i].empty() ? "nullptr, 0"
                                                      : childArrays[i] + ", " + std::to_string(e.children.size());
        std::string text = "    {" + std::string(kind) + ", " + quote(e.text) + ", " + id + ", " + boolean(e.checked) +
                           ", " + boolean(e.grayed) + ", " + boolean(e.disabled) + ", " + children + "},";
        if (e.kind == MenuEntry::Kind::Item) {
            w.fromScript(e.line, text);
        } else {
            w.line(text);
        }
    }
    w.line("};");
    return base;
}

void emitMenus(Writer& w, const Script& script) {
    std::vector<std::string> arrays;
    for (size_t i = 0; i < script.menus.size(); ++i) {
        arrays.push_back(emitMenuLevel(w, script.menus[i].entries, "menu" + std::to_string(i)));
    }
    if (script.menus.empty()) return;
    w.line("const MenuTemplate menus[] = {");
    for (size_t i = 0; i < script.menus.size(); ++i) {
        w.line("    {" + quote(script.menus[i].name) + ", " + (arrays[i].empty() ? "{}" : arrays[i]) + "},");
    }
    w.line("};");
}

void emitAccelerators(Writer& w, const Script& script) {
    for (size_t i = 0; i < script.accelerators.size(); ++i) {
        const AccelTable& t = script.accelerators[i];
        if (t.entries.empty()) continue;
        w.line("const AccelEntry accel" + std::to_string(i) + "[] = {");
        for (const Accel& a : t.entries) {
            w.fromScript(a.line, "    {" + u16(a.key) + ", " + u16(a.id) + ", " + boolean(a.virtKey) + ", " +
                                     boolean(a.shift) + ", " + boolean(a.control) + ", " + boolean(a.alt) + "},");
        }
        w.line("};");
    }
    if (script.accelerators.empty()) return;
    w.line("const AccelTable accelerators[] = {");
    for (size_t i = 0; i < script.accelerators.size(); ++i) {
        const AccelTable& t = script.accelerators[i];
        w.line("    {" + quote(t.name) + ", " + (t.entries.empty() ? "{}" : "accel" + std::to_string(i)) + "},");
    }
    w.line("};");
}

// Returns the name of the ImageResource array of that kind, or "{}" when there is none.
std::string emitImages(Writer& w, const Script& script, Image::Kind kind, const std::string& base) {
    std::vector<std::pair<const Image*, std::string>> images;
    for (size_t i = 0; i < script.images.size(); ++i) {
        const Image& img = script.images[i];
        if (img.kind != kind) continue;
        std::string array = base + "Bytes" + std::to_string(images.size());
        w.line("// " + img.file);
        w.line("const uint8_t " + array + "[] = {");
        std::string row;
        for (size_t b = 0; b < img.bytes.size(); ++b) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x,", img.bytes[b]);
            row += hex;
            if (b % 16 == 15 || b + 1 == img.bytes.size()) {
                w.line("    " + row);
                row.clear();
            }
        }
        w.line("};");
        images.emplace_back(&img, array);
    }
    if (images.empty()) return "{}";
    w.line("const ImageResource " + base + "[] = {");
    for (const auto& [img, array] : images) w.line("    {" + quote(img->name) + ", " + array + "},");
    w.line("};");
    return base;
}

}  // namespace

std::string emitCpp(const Script& script, const std::string& scriptPath, const std::string& outputPath) {
    Writer w(scriptPath, outputPath);
    w.line("// Generated by korva-rc from " + scriptPath + ". Do not edit: change the script.");
    w.line("#include <cstdint>");
    w.line("");
    w.line("#include \"platform/kernel/resources.h\"");
    w.line("#include \"platform/win16.h\"");
    w.line("");
    w.line("namespace {");
    w.line("");
    w.line("using namespace korva::res;");
    w.line("");
    emitDialogs(w, script);
    emitMenus(w, script);
    emitAccelerators(w, script);
    std::string bitmaps = emitImages(w, script, Image::Kind::Bitmap, "bitmaps");
    std::string icons = emitImages(w, script, Image::Kind::Icon, "icons");
    std::string cursors = emitImages(w, script, Image::Kind::Cursor, "cursors");
    w.line("");
    w.line("const ResourceTable table = {");
    w.line("    " + quote(scriptPath) + ",");
    w.line(std::string("    ") + (script.dialogs.empty() ? "{}" : "dialogs") + ",");
    w.line(std::string("    ") + (script.menus.empty() ? "{}" : "menus") + ",");
    w.line(std::string("    ") + (script.accelerators.empty() ? "{}" : "accelerators") + ",");
    w.line("    " + bitmaps + ",");
    w.line("    " + icons + ",");
    w.line("    " + cursors + ",");
    w.line("};");
    w.line("");
    w.line("// Registered before main() runs, so that the program finds its resources by name.");
    w.line("struct Registration {");
    w.line("    Registration() { registerTable(&table); }");
    w.line("    ~Registration() { unregisterTable(&table); }");
    w.line("} registration;");
    w.line("");
    w.line("}  // namespace");
    return w.take();
}

}  // namespace korva::rc
