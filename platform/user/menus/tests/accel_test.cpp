/*
 * Checks which accelerator entry match picks for a message, a key and a set of modifier states.
 * One test covers entries that match characters, the other entries that match virtual keys, and
 * both run through a table of cases.
 */
#include <gtest/gtest.h>

#include "platform/user/menus/accel_match.h"

using korva::accel::KeyState;
using korva::accel::match;
using korva::res::AccelEntry;

TEST(Accelerators, AltCharacterEntriesMatchOnlyTheSystemCharacter) {
    // The first flag is false for a character entry, the last one asks for Alt.
    const AccelEntry table[] = {{'m', 252, false, false, false, true}, {'h', 257, false, false, false, true}};
    struct Case { UINT msg; WPARAM ch; KeyState keys; int want; };
    const Case cases[] = {
        {WM_SYSCHAR, 'm', {}, 252},
        {WM_SYSCHAR, 'h', {}, 257},
        {WM_CHAR, 'm', {}, 0},            // plain m types an m
        {WM_CHAR, 'm', {false, false, true}, 0},  // a key state left over is no Alt
        {WM_SYSCHAR, 'M', {}, 0},         // characters match as typed
        {WM_SYSKEYDOWN, 'M', {}, 0},      // a character entry ignores key-down messages
        {WM_KEYUP, 'm', {}, 0},
    };
    for (const Case& c : cases) {
        const AccelEntry* e = match(table, c.msg, c.ch, c.keys);
        // A null result counts as 0, so 0 in want means no entry may match; the ids in the table
        // must not be 0.
        EXPECT_EQ(e ? e->id : 0, c.want) << c.msg << " " << c.ch;
    }
}

TEST(Accelerators, VirtualKeyEntriesNeedExactlyTheirModifiers) {
    // Two entries share the key M and differ only in their modifiers. Plain M must find neither,
    // while WM_SYSKEYDOWN counts as Alt by itself and gives 12 even with no modifier set.
    const AccelEntry table[] = {{VK_F1, 10, true, false, false, false}, {'M', 11, true, false, true, false},
                                {'M', 12, true, false, false, true}};
    struct Case { UINT msg; WPARAM vk; KeyState keys; int want; };
    const Case cases[] = {
        {WM_KEYDOWN, VK_F1, {}, 10},
        {WM_KEYDOWN, VK_F1, {true, false, false}, 0},
        {WM_KEYDOWN, 'M', {false, true, false}, 11},
        {WM_KEYDOWN, 'M', {}, 0},
        {WM_SYSKEYDOWN, 'M', {}, 12},
        {WM_KEYDOWN, 'M', {false, false, true}, 12},
        {WM_CHAR, 'M', {false, true, false}, 0},
    };
    for (const Case& c : cases) {
        const AccelEntry* e = match(table, c.msg, c.vk, c.keys);
        EXPECT_EQ(e ? e->id : 0, c.want) << c.msg << " " << c.vk;
    }
}
