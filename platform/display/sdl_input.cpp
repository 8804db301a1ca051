/*
 * Converts one SDL event at a time into zero or more input events, appended to a vector the caller
 * owns. It keeps no state between calls: the modifier state, window origin and scale come in as
 * arguments. `translate` branches on the event type: pointer positions are scaled, offset and
 * clamped, keys go through `virtualKey`, and text goes through `toCp1252`. `fromCp1252` works in
 * the opposite direction and shares the table for bytes 0x80..0x9F with it.
 */
#include "platform/display/sdl_input.h"

#include <algorithm>
#include <iterator>

#include "platform/win16/keys.h"

namespace korva::display::sdlinput {

namespace {

struct KeyMap {
    SDL_Keycode sym;
    uint16_t vk;
};

// Several SDL keys may share one code: left and right Shift, Ctrl and Alt lose their side here,
// and keypad Enter becomes Return.
constexpr KeyMap keyMap[] = {
    {SDLK_RETURN, VK_RETURN},  {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_TAB, VK_TAB},        {SDLK_BACKSPACE, VK_BACK},  {SDLK_DELETE, VK_DELETE},
    {SDLK_INSERT, VK_INSERT},  {SDLK_SPACE, VK_SPACE},     {SDLK_LEFT, VK_LEFT},
    {SDLK_RIGHT, VK_RIGHT},    {SDLK_UP, VK_UP},           {SDLK_DOWN, VK_DOWN},
    {SDLK_HOME, VK_HOME},      {SDLK_END, VK_END},         {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},  {SDLK_LSHIFT, VK_SHIFT},    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},  {SDLK_RCTRL, VK_CONTROL},   {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},      {SDLK_APPLICATION, VK_APPS}, {SDLK_MENU, VK_APPS},
};

// cp1252 bytes 0x80..0x9F and the code points they stand for (0: unassigned).
constexpr uint16_t cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The cp1252 byte for a code point, or 0 when there is none (control characters included:
// they come from keys, not text).
uint8_t cp1252Of(uint32_t cp) {
    // In these two ranges the byte equals the code point. U+0080..U+009F are left out and, not
    // being in the table either, give 0.
    if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
    // The slot number gives the byte: U+20AC in slot 0 becomes 0x80, U+0178 in slot 31 becomes
    // 0x9F. Without the test for 0, code point 0 would match the unassigned slot 1 and come out as
    // 0x81.
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] != 0 && cp1252High[i] == cp) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

// The inner max keeps the upper bound from going below 0, which std::clamp does not allow; a size
// of 0 gives position 0.
int clampTo(int v, int size) { return std::clamp(v, 0, std::max(size - 1, 0)); }

// Rounds toward minus infinity, so that a point just left of a scaled window maps left of it.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Buttons other than left and right give 0, which makes `translate` drop the event.
int buttonNumber(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    default: return 0;
    }
}

// Ctrl together with Alt does not count: AltGr can be reported as that pair and still types
// characters.
bool ctrlOnly(uint16_t mod) { return (mod & KMOD_CTRL) && !(mod & KMOD_ALT); }

}  // namespace

uint16_t virtualKey(SDL_Keycode sym, SDL_Scancode scancode) {
    // The symbol is tried before the position, so a Latin layout that moves its letters yields the
    // letter it assigns to the key. SDL's letter symbols are lower case, virtual keys upper case:
    // 'b' (0x62) becomes 0x42.
    if (sym >= 'a' && sym <= 'z') return static_cast<uint16_t>(sym - 'a' + 'A');
    if (sym >= '0' && sym <= '9') return static_cast<uint16_t>(sym);
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<uint16_t>(VK_F1 + (sym - SDLK_F1));
    for (const KeyMap& k : keyMap)
        if (k.sym == sym) return k.vk;
    // Layouts without Latin letters still give the keys their Latin names, by position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<uint16_t>('A' + (scancode - SDL_SCANCODE_A));
    // SDL numbers the 0 key after 9, so 1 to 9 form one run and 0 needs its own test.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<uint16_t>('1' + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0) return '0';
    return 0;
}

std::vector<uint8_t> toCp1252(std::string_view utf8) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<uint8_t>(utf8[i]);
        int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > utf8.size()) {
            ++i;  // a stray continuation byte or a cut sequence
            continue;
        }
        // The shift masks off the length bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. E2 82 AC starts as 2, grows to 0x82, then to 0x20AC.
        uint32_t cp = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<uint8_t>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms are malformed too.
        static constexpr uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Only the lead byte is skipped, so valid text after a broken sequence survives: E2 41 42
        // still yields "AB".
        if (!ok || cp < minimum[len]) {
            ++i;
            continue;
        }
        if (uint8_t c = cp1252Of(cp)) out.push_back(c);
        i += len;
    }
    return out;
}

uint16_t modifiersAfter(const SDL_Event& ev, uint16_t mod) {
    return ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP ? static_cast<uint16_t>(ev.key.keysym.mod) : mod;
}

std::string fromCp1252(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        uint32_t cp = c < 0x80 ? c : c < 0xA0 ? cp1252High[c - 0x80] : c;
        // Drops a NUL byte in the input as well as the unassigned ones.
        if (cp == 0) continue;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // Byte 0xE9 becomes C3 A9. Three bytes are the longest form needed, as the table's
            // highest code point is 0x2122.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

void translate(const SDL_Event& ev, uint16_t mod, int width, int height, std::vector<InputEvent>& out) {
    translate(ev, mod, PointerSpace{.width = width, .height = height}, out);
}

void translate(const SDL_Event& ev, uint16_t mod, const PointerSpace& space, std::vector<InputEvent>& out) {
    using Kind = InputEvent::Kind;
    // A scale below 1 would make `floorDiv` divide by zero or flip the sign.
    int scale = std::max(space.scale, 1);
    // Clamping comes last, on the screen position, so a pointer outside its window keeps its true
    // place while still on the screen: with origin 10 and scale 2, x = -1 gives 9.
    auto screenX = [&](int x) { return clampTo(space.originX + floorDiv(x, scale), space.width); };
    auto screenY = [&](int y) { return clampTo(space.originY + floorDiv(y, scale), space.height); };
    switch (ev.type) {
    case SDL_MOUSEMOTION: {
        InputEvent e{.kind = Kind::mouseMove, .x = screenX(ev.motion.x), .y = screenY(ev.motion.y)};
        e.window = space.window;
        out.push_back(e);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = buttonNumber(ev.button.button);
        if (button == 0) break;
        InputEvent e{.kind = ev.type == SDL_MOUSEBUTTONDOWN ? Kind::buttonDown : Kind::buttonUp,
                     .x = screenX(ev.button.x),
                     .y = screenY(ev.button.y),
                     .button = button};
        e.window = space.window;
        out.push_back(e);
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Where the pointer is USER knows already; only the turn is new.
        int notches = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
        // A purely horizontal turn has y = 0 and produces nothing.
        if (notches == 0) break;
        InputEvent e{.kind = Kind::wheel, .wheel = notches};
        e.window = space.window;
        out.push_back(e);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        uint16_t vk = virtualKey(ev.key.keysym.sym, ev.key.keysym.scancode);
        if (vk == 0) break;
        // The key event's own modifiers are used, not `mod`.
        uint16_t keyMod = ev.key.keysym.mod;
        bool alt = (keyMod & KMOD_ALT) != 0;
        InputEvent e{.kind = ev.type == SDL_KEYDOWN ? Kind::keyDown : Kind::keyUp, .vk = vk, .alt = alt};
        out.push_back(e);
        // Control characters (Return, Tab, Ctrl+letter...) come from TranslateMessage, as
        // WM_CHAR after the key's WM_KEYDOWN; the key alone is sent here.
        break;
    }
    case SDL_TEXTINPUT: {
        // Ctrl with a letter already gave its control character at the key press.
        if (ctrlOnly(mod)) break;
        bool alt = (mod & KMOD_ALT) != 0;
        // One text event may hold several characters; each byte becomes its own event with the
        // same Alt state.
        for (uint8_t c : toCp1252(ev.text.text)) out.push_back(InputEvent{.kind = Kind::character, .alt = alt, .ch = c});
        break;
    }
    case SDL_QUIT:
        out.push_back(InputEvent{.kind = Kind::quit});
        break;
    default:
        break;
    }
}

}  // namespace korva::display::sdlinput
