/*
 * Checks the text helpers on plain strings, then drives the menu calls on real handles. Each call
 * test builds its own menus, changes items by command id or by position, and reads the result back
 * through a different call. Both end by destroying a menu and expecting calls on the dead handle
 * to fail.
 */
#include <gtest/gtest.h>

#include "platform/user/menus/menu_model.h"

using namespace korva::menu;

TEST(MenuText, MnemonicsAndDisplayText) {
    EXPECT_EQ(mnemonicOf("&Restore"), 'r');
    EXPECT_EQ(mnemonicOf("Auto&play"), 'p');
    EXPECT_EQ(mnemonicOf("Always on &Top"), 't');
    // A doubled ampersand is a literal one, so the scan goes on to the single one before the C.
    EXPECT_EQ(mnemonicOf("Fish && &Chips"), 'c');
    EXPECT_EQ(mnemonicOf("None"), 0);
    EXPECT_EQ(mnemonicOf("Trailing&"), 0);
    int u = -2;
    EXPECT_EQ(displayText("Fish && &Chips", &u), "Fish & Chips");
    // The index counts in the shown text: the C is at 7 there, though it is at 9 in the source
    // string.
    EXPECT_EQ(u, 7);
    EXPECT_EQ(displayText("Plain", &u), "Plain");
    EXPECT_EQ(u, -1);
    EXPECT_EQ(labelPart("&Help\tAlt+h"), "&Help");
    EXPECT_EQ(acceleratorPart("&Help\tAlt+h"), "Alt+h");
    EXPECT_EQ(acceleratorPart("&About"), "");
}

TEST(MenuCalls, AppendCheckEnableAndQuery) {
    HMENU m = CreatePopupMenu();
    ASSERT_TRUE(m);
    EXPECT_TRUE(AppendMenu(m, MF_STRING, 254, "Auto&play"));
    EXPECT_TRUE(AppendMenu(m, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenu(m, MF_STRING | MF_GRAYED, 255, "Always on &Top"));
    EXPECT_EQ(GetMenuItemCount(m), 3);
    EXPECT_EQ(GetMenuItemID(m, 0), 254u);
    EXPECT_EQ(GetMenuItemID(m, 1), 0u);
    EXPECT_EQ(GetMenuItemID(m, 3), static_cast<UINT>(-1));

    // The result is the state before the call, so the same call gives unchecked first and checked
    // the second time.
    EXPECT_EQ(CheckMenuItem(m, 254, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(m, 254, MF_BYCOMMAND | MF_CHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(m, 254, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m, 0, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), 0u);
    EXPECT_EQ(CheckMenuItem(m, 999, MF_CHECKED), -1);

    EXPECT_EQ(EnableMenuItem(m, 255, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(m, 2, MF_BYPOSITION), 0u);
    EXPECT_EQ(GetMenuState(m, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));

    char buf[8];
    // Eight bytes hold seven characters and the terminator, so the text is cut after the space.
    EXPECT_EQ(GetMenuString(m, 255, buf, sizeof buf, MF_BYCOMMAND), 7);
    EXPECT_STREQ(buf, "Always ");
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(DestroyMenu(m));
    EXPECT_EQ(GetMenuItemCount(m), -1);
}

TEST(MenuCalls, CommandsAreFoundInsidePopupsAndPopupsDieWithTheirMenu) {
    HMENU bar = CreatePopupMenu();
    HMENU pop = CreatePopupMenu();
    AppendMenu(pop, MF_STRING, 251, "&Restore");
    ASSERT_TRUE(AppendMenu(bar, MF_POPUP, static_cast<UINT>(static_cast<WORD>(pop)), "&pop"));
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, static_cast<UINT>(static_cast<WORD>(bar)), "self"));
    EXPECT_EQ(GetSubMenu(bar, 0), pop);
    EXPECT_EQ(GetSubMenu(pop, 0), HMENU(0));
    // For a popup item the high byte carries the item count of the submenu, here one.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>((1 << 8) | MF_POPUP));
    // Id 251 is in the popup, not in the bar, so the lookup has to go down into submenus.
    EXPECT_EQ(CheckMenuItem(bar, 251, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(pop, 251, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(pop), -1);
}
