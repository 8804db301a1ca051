// The SDL backend's translation of keys, text and pointer events, and its display probe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/sdl_input.h"
#include "platform/display/sdl_probe.h"
#include "platform/win16/keys.h"

namespace korva::display {
namespace {

using Kind = InputEvent::Kind;

// The scancode defaults to unknown, so such an event can be mapped by its keycode alone. The
// modifiers travel inside the event, as SDL sends them.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, uint16_t mod, SDL_Scancode sc = SDL_SCANCODE_UNKNOWN) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.keysym.sym = sym;
    ev.key.keysym.scancode = sc;
    ev.key.keysym.mod = mod;
    return ev;
}

SDL_Event textEvent(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    // SDL's text field is a fixed array; a longer string would be cut to fit and still be
    // terminated.
    SDL_strlcpy(ev.text.text, utf8, sizeof ev.text.text);
    return ev;
}

// Runs one event through the translation for a 1024 x 768 screen, so positions end at 1023 and
// 767. `mod` is the modifier state handed in beside the event, which matters for text events,
// since they carry none of their own.
std::vector<InputEvent> translated(const SDL_Event& ev, uint16_t mod = 0) {
    std::vector<InputEvent> out;
    sdlinput::translate(ev, mod, 1024, 768, out);
    return out;
}

TEST(SdlKeys, MapToWin16VirtualKeys) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
        uint16_t vk;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
        {SDLK_TAB, SDL_SCANCODE_TAB, VK_TAB},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
        {SDLK_UP, SDL_SCANCODE_UP, VK_UP},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
        {SDLK_HOME, SDL_SCANCODE_HOME, VK_HOME},
        {SDLK_END, SDL_SCANCODE_END, VK_END},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT},
        {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
        {SDLK_F10, SDL_SCANCODE_F10, VK_F10},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
        {SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU},
        {SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
        // A Cyrillic layout: the key still has its Latin name by position.
        {0x0444, SDL_SCANCODE_A, 'A'},
        {SDLK_F11, SDL_SCANCODE_F11, 0},
        {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
    };
    // Left and right Shift, Ctrl and Alt each fall together on one virtual key, as do Return and
    // the keypad's Enter. 0 stands for a key without a mapping.
    for (const Case& c : cases) EXPECT_EQ(sdlinput::virtualKey(c.sym, c.sc), c.vk) << "keycode " << c.sym;
}

TEST(SdlKeys, KeyDownAndUpCarryTheAltState) {
    // `translated` is given modifiers of 0 here, so the Alt state of a key event can only come
    // from the event's own field.
    auto down = translated(keyEvent(SDL_KEYDOWN, SDLK_m, KMOD_LALT, SDL_SCANCODE_M));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].kind, Kind::keyDown);
    // The keycode is the lower-case letter, 0x6D; the virtual key is the upper-case one, 0x4D.
    EXPECT_EQ(down[0].vk, 'M');
    EXPECT_TRUE(down[0].alt);

    auto up = translated(keyEvent(SDL_KEYUP, SDLK_m, KMOD_NONE, SDL_SCANCODE_M));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].kind, Kind::keyUp);
    EXPECT_EQ(up[0].vk, 'M');
    EXPECT_FALSE(up[0].alt);

    // A key whose virtual key is 0 gives no event at all, rather than one with vk 0.
    EXPECT_TRUE(translated(keyEvent(SDL_KEYDOWN, SDLK_VOLUMEUP, 0, SDL_SCANCODE_VOLUMEUP)).empty());
}

// Keys that SDL sends no text for give the character Windows would make of them.
TEST(SdlKeys, KeysGiveOnlyKeyEventsTheirCharactersComeFromTranslateMessage) {
    struct Case {
        SDL_Keycode sym;
        uint16_t mod;
    } cases[] = {
        {SDLK_a, KMOD_LCTRL}, {SDLK_a, KMOD_NONE},    {SDLK_RETURN, KMOD_NONE}, {SDLK_ESCAPE, KMOD_NONE},
        {SDLK_TAB, KMOD_NONE}, {SDLK_BACKSPACE, KMOD_NONE}, {SDLK_LEFT, KMOD_NONE},
    };
    for (const Case& c : cases) {
        auto out = translated(keyEvent(SDL_KEYDOWN, c.sym, c.mod));
        // Exactly one event: if Return or Ctrl+A also produced a character here, the size would be
        // 2 and the program would get that character twice.
        ASSERT_EQ(out.size(), 1u) << "keycode " << c.sym << " mod " << c.mod;
        EXPECT_EQ(out[0].kind, Kind::keyDown);
    }
    EXPECT_EQ(translated(keyEvent(SDL_KEYUP, SDLK_a, KMOD_LCTRL)).size(), 1u);
}

// Traced: C3 A9 is (3 << 6) + 0x29 = U+00E9, which cp1252 holds at the same number; E2 82 AC is
// U+20AC, which it holds at 0x80. Bad input costs only the bad bytes: after the lone C3 the '(' is
// kept. C1 81 would decode to 0x41, but the overlong form is dropped, not read as 'A'.
TEST(SdlText, DecodesUtf8IntoCp1252AndDropsTheRest) {
    struct Case {
        const char* utf8;
        std::vector<uint8_t> cp1252;
    } cases[] = {
        {"Hi", {'H', 'i'}},
        {"\xC3\xA9\xC3\xBF", {0xE9, 0xFF}},                      // é ÿ
        {"\xE2\x82\xAC\xE2\x80\x9C\xC5\xB8", {0x80, 0x93, 0x9F}},  // € “ Ÿ
        {"\xC2\xA0", {0xA0}},                                    // no-break space
        {"a\xE2\x86\x92z", {'a', 'z'}},                          // an arrow cp1252 lacks
        {"\xF0\x9F\x8E\xB5!", {'!'}},                            // a four-byte character
        {"\xC2\x81", {}},                                        // a C1 control
        {"x\x80y", {'x', 'y'}},                                  // stray continuation byte
        {"\xC3(", {'('}},                                        // cut sequence
        {"\xC1\x81", {}},                                        // overlong 'A'
        {"\xE2\x82", {}},                                        // truncated at the end
    };
    for (const Case& c : cases) EXPECT_EQ(sdlinput::toCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(SdlText, TextBecomesCharacterEvents) {
    // The literal is split because 'b' is a hex digit: written together, \xA4b would be read as
    // one escape.
    auto out = translated(textEvent("\xC3\xA4" "b"));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, Kind::character);
    EXPECT_EQ(out[0].ch, 0xE4);
    EXPECT_FALSE(out[0].alt);
    EXPECT_EQ(out[1].ch, 'b');

    // A text event has no modifier field, so its Alt state comes from the argument.
    auto alt = translated(textEvent("m"), KMOD_LALT);
    ASSERT_EQ(alt.size(), 1u);
    EXPECT_TRUE(alt[0].alt);

    // Ctrl with a letter made its control character at the key press already.
    EXPECT_TRUE(translated(textEvent("a"), KMOD_LCTRL).empty());
    // Ctrl+Alt is AltGr on Windows: its text stays.
    EXPECT_EQ(translated(textEvent("@"), KMOD_LCTRL | KMOD_LALT).size(), 1u);
}

TEST(SdlText, ModifiersFollowTheKeyEventsNotTheStateAfterTheWholeQueue) {
    // "a", then Ctrl+B, all fetched in one turn: SDL's own state says Ctrl by the time the
    // letter's text event is handled, the letter was typed without it.
    const SDL_Event typed[] = {
        keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_NONE),  textEvent("a"),
        keyEvent(SDL_KEYUP, SDLK_a, KMOD_NONE),    keyEvent(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL),
        keyEvent(SDL_KEYDOWN, SDLK_b, KMOD_LCTRL), textEvent("b"),
        keyEvent(SDL_KEYUP, SDLK_b, KMOD_LCTRL),   keyEvent(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE),
        textEvent("c"),
    };
    uint16_t mod = KMOD_LCTRL;  // as SDL_GetModState() said after fetching the first five
    std::string chars;
    for (const SDL_Event& ev : typed) {
        // The order matters: the state is brought up to date with the event before the event is
        // translated. The first key press carries KMOD_NONE and clears the stale Ctrl, so "a"
        // passes; the Ctrl press sets it, so "b" is dropped; the Ctrl release clears it again, so
        // "c" passes.
        mod = sdlinput::modifiersAfter(ev, mod);
        for (const InputEvent& in : translated(ev, mod))
            if (in.kind == Kind::character) chars += static_cast<char>(in.ch);
    }
    EXPECT_EQ(chars, "ac");
    // An event that is not a key leaves the state as it was.
    EXPECT_EQ(sdlinput::modifiersAfter(textEvent("x"), KMOD_LSHIFT), KMOD_LSHIFT);
}

TEST(SdlPointer, ButtonsAndMotionInScreenCoordinatesClamped) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_RIGHT;
    down.button.x = 300;
    down.button.y = 240;
    auto out = translated(down);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, Kind::buttonDown);
    // The layer numbers the buttons 1 for left and 2 for right, while SDL's right button is 3: the
    // number is mapped, not copied.
    EXPECT_EQ(out[0].button, 2);
    EXPECT_EQ(out[0].x, 300);
    EXPECT_EQ(out[0].y, 240);

    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_LEFT;
    out = translated(up);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, Kind::buttonUp);
    EXPECT_EQ(out[0].button, 1);

    SDL_Event middle = down;
    middle.button.button = SDL_BUTTON_MIDDLE;
    // The middle button has no counterpart in the layer, so its press gives no event.
    EXPECT_TRUE(translated(middle).empty());

    // A drag that leaves the window (the pointer is grabbed) stays on the screen's edge.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    // One coordinate below the range and one above it, so both clamps are tested: -20 becomes 0
    // and 5000 becomes 767, the last row of 768.
    move.motion.x = -20;
    move.motion.y = 5000;
    out = translated(move);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, Kind::mouseMove);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[0].y, 767);
}

TEST(SdlPointer, ANativeWindowsPointerLiesAtItsPlaceOnTheScreenAtItsScale) {
    // A window at (300, 200) of a 1280 x 1024 screen; native pixels at `scale` each.
    struct Case {
        int scale, localX, localY, screenX, screenY;
    } cases[] = {
        {1, 0, 0, 300, 200},
        {1, 466, 149, 766, 349},
        {2, 0, 0, 300, 200},
        {2, 1, 1, 300, 200},     // both native pixels of one screen pixel
        {2, 933, 299, 766, 349},
        {2, -1, -3, 299, 198},   // just left of and above it (the pointer is grabbed)
        {1, -400, 5000, 0, 1023},  // clamped to the screen
    };
    // Screen position = origin + local / scale, rounded down, then clamped. At scale 2, 933 / 2
    // gives 466 and 300 + 466 = 766. Rounding down matters left of and above the window: -1 gives
    // -1 and -3 gives -2, so 299 and 198, where C++ division would cut towards zero and give 300
    // and 199. In the last case 300 - 400 = -100 becomes 0 and 200 + 5000 = 5200 becomes 1023.
    for (const Case& c : cases) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = c.localX;
        ev.button.y = c.localY;
        std::vector<InputEvent> out;
        // The space holds the window's origin, its scale, the screen's size for the clamp, and the
        // layer's window id, which has to come out unchanged in the event.
        sdlinput::translate(ev, 0, sdlinput::PointerSpace{300, 200, c.scale, 1280, 1024, 42}, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].x, c.screenX) << c.scale << ": " << c.localX << "," << c.localY;
        EXPECT_EQ(out[0].y, c.screenY) << c.scale << ": " << c.localX << "," << c.localY;
        EXPECT_EQ(out[0].window, 42);
    }
}

TEST(SdlText, WindowTitlesInCp1252BecomeUtf8) {
    EXPECT_EQ(sdlinput::fromCp1252("Track 3  01:12"), "Track 3  01:12");
    // The reverse of toCp1252: the byte E9 becomes the two bytes of U+00E9, and 80 the three bytes
    // of U+20AC.
    EXPECT_EQ(sdlinput::fromCp1252("Caf\xe9 \x80"), "Caf\xc3\xa9 \xe2\x82\xac");
    // A byte without a character is left out, with no replacement put in its place. The literal is
    // split so that 'b' does not join the escape.
    EXPECT_EQ(sdlinput::fromCp1252("a\x81" "b"), "ab");  // unassigned in cp1252
}

TEST(SdlPointer, QuitBecomesAQuitEvent) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    auto out = translated(quit);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, Kind::quit);
}

TEST(SdlProbe, FindsAMissingDisplay) {
    using sdlprobe::Environment;
    // The environment holds the X display, the Wayland display and the driver the user asked for,
    // in that order. `driver` is the one SDL started, or null when asked before the start. An
    // empty reason means that a display was found.
    struct Case {
        Environment env;
        const char* driver;
        std::string reason;
    } cases[] = {
        {{nullptr, nullptr, nullptr}, nullptr, "DISPLAY is not set"},
        {{"", "", nullptr}, nullptr, "DISPLAY is not set"},
        {{":0", nullptr, nullptr}, nullptr, ""},
        {{":0", nullptr, nullptr}, "x11", ""},
        {{nullptr, "wayland-0", nullptr}, "wayland", ""},
        // SDL could not reach the display and fell back to an invisible window.
        {{":77", nullptr, nullptr}, "offscreen", "cannot open display :77"},
        {{nullptr, "wayland-9", nullptr}, "dummy", "cannot open display wayland-9"},
        // A driver the user asked for is taken as it is.
        {{nullptr, nullptr, "dummy"}, nullptr, ""},
        {{nullptr, nullptr, "dummy"}, "dummy", ""},
    };
    // An empty variable counts as unset. "offscreen" and "dummy" mean failure only when the user
    // did not ask for them; the reason then names the display that was tried.
    for (const Case& c : cases)
        EXPECT_EQ(sdlprobe::missingDisplay(c.env, c.driver), c.reason) << (c.driver ? c.driver : "before start");

    std::string line = sdlprobe::noDisplayMessage("DISPLAY is not set");
    EXPECT_EQ(line, "korva: no display found (DISPLAY is not set); run it on a desktop, or under a virtual one: "
                    "xvfb-run -a ./run.sh");
    // The message must stay a single line, with no line end of its own.
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(SdlProbe, ChoosesTheLargestIntegerScaleThatFits) {
    struct Case {
        int areaWidth, areaHeight, scale;
    } cases[] = {
        {1280, 1024 - 48, 1}, {1024, 768, 1}, {800, 600, 1},   {2048, 1536, 2},
        {2560, 1392, 1},      {3840, 2112, 2}, {3072, 2304, 3}, {2047, 2000, 1},
    };
    // The scale is the smaller of the two whole quotients, and at least 1. For 2560 x 1392, 2560 /
    // 1024 gives 2 but 1392 / 768 gives 1, so 1; for 3840 x 2112 they are 3 and 2, so 2. An exact
    // fit counts: 2048 x 1536 gives 2, while 2047 across gives only 1. At 800 x 600 both quotients
    // are 0, and the result is still 1.
    for (const Case& c : cases)
        EXPECT_EQ(sdlprobe::fitScale(c.areaWidth, c.areaHeight, 1024, 768), c.scale) << c.areaWidth << "x" << c.areaHeight;
}

}  // namespace
}  // namespace korva::display
