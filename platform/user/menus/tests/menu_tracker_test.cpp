#include <gtest/gtest.h>

#include <vector>

#include "platform/user/menus/menu_tracker.h"

using namespace korva::menu;

namespace {

Item command(UINT id, const char* text, UINT flags = 0) { return Item{flags, id, text, HMENU(), false}; }
Item separator() { return Item{MF_SEPARATOR, 0, "", HMENU(), false}; }
// The handle only has to be non-zero to mark a popup item; the fake opens `sub` whatever its
// value.
Item submenu(const char* text) { return Item{MF_POPUP, 0, text, HMENU(7), false}; }

// Popups as plain data: the pointer's hit is set by the test, a submenu opens as `sub`.
struct FakeLevels : MenuLevels {
    // `open` and `sel` run in parallel, one entry for each open level with the outermost first, so
    // they must grow and shrink together.
    std::vector<const Menu*> open;
    std::vector<int> sel;
    const Menu* sub = nullptr;
    MenuHit next;
    int captures = 0;

    explicit FakeLevels(const Menu* top) : open{top}, sel{-1} {}
    size_t count() override { return open.size(); }
    MenuHit hit(POINT) override { return next; }
    const Menu* menu(size_t level) override { return open[level]; }
    int selected(size_t level) override { return sel[level]; }
    void select(size_t level, int index) override { sel[level] = index; }
    // A new level starts with nothing selected (-1), so a selection seen in it later was made by
    // the tracker.
    bool openSubmenu(int) override {
        if (!sub) return false;
        open.push_back(sub);
        sel.push_back(-1);
        return true;
    }
    // The argument is how many levels remain, not the index of the last one: 1 leaves just the
    // outermost.
    void closeAbove(size_t keep) override {
        open.resize(keep);
        sel.resize(keep);
    }
    void holdPointer() override { ++captures; }
};

}  // namespace

TEST(MenuTracker, KeysStepOverSeparatorsAndChooseOnlyEnabledCommands) {
    Menu m{{command(1, "&One"), separator(), command(2, "&Two", MF_GRAYED), command(3, "T&hree")}, HWND()};
    FakeLevels levels(&m);
    MenuTracker t;
    EXPECT_TRUE(t.key(levels, VK_DOWN));
    EXPECT_EQ(levels.sel[0], 0);
    t.key(levels, VK_DOWN);
    EXPECT_EQ(levels.sel[0], 2);  // the separator is passed over
    // From 2 the first press goes to 3 and the second wraps to 0. The grayed item at 2 can be
    // selected, though not chosen.
    t.key(levels, VK_DOWN);
    t.key(levels, VK_DOWN);
    EXPECT_EQ(levels.sel[0], 0);  // round to the top
    t.key(levels, VK_UP);
    EXPECT_EQ(levels.sel[0], 3);
    EXPECT_FALSE(t.key(levels, 'Q'));
    EXPECT_FALSE(t.done());

    levels.sel[0] = 2;  // grayed: the menu ends with no choice
    t.key(levels, VK_RETURN);
    EXPECT_TRUE(t.done());
    EXPECT_EQ(t.chosen(), 0u);

    MenuTracker byLetter;
    // The upper-case H matches the mnemonic of "T&hree" at index 3, and that item's id is chosen
    // at once, without Enter.
    EXPECT_TRUE(byLetter.character(levels, 'H'));
    EXPECT_EQ(levels.sel[0], 3);
    EXPECT_TRUE(byLetter.done());
    EXPECT_EQ(byLetter.chosen(), 3u);
}

TEST(MenuTracker, PointerOpensAndClosesSubmenusAndAPressOutsideCancels) {
    Menu inner{{command(10, "&Inner"), command(11, "&Last")}, HWND()};
    Menu top{{command(1, "&One"), submenu("&More")}, HWND()};
    FakeLevels levels(&top);
    levels.sub = &inner;
    MenuTracker t;

    // A hit is the level first, then the item index in it.
    levels.next = {0, 1};
    t.pointerMove(levels, POINT{});
    ASSERT_EQ(levels.count(), 2u);  // hovering the popup item opens it, first item selected
    EXPECT_EQ(levels.sel[1], 0);
    EXPECT_EQ(levels.captures, 1);

    levels.next = {0, 0};
    t.pointerMove(levels, POINT{});
    EXPECT_EQ(levels.count(), 1u);  // another item of the outer level closes it
    EXPECT_EQ(levels.sel[0], 0);

    // Down moves the selection from 0 to the popup item at 1, which Right then opens.
    t.key(levels, VK_DOWN);
    t.key(levels, VK_RIGHT);
    ASSERT_EQ(levels.count(), 2u);
    t.key(levels, VK_LEFT);
    EXPECT_EQ(levels.count(), 1u);
    t.key(levels, VK_LEFT);  // the outermost level stays
    EXPECT_EQ(levels.count(), 1u);
    EXPECT_FALSE(t.done());

    // The selection is still on the popup item, so Right opens it again and gives the release a
    // second level to hit.
    t.key(levels, VK_RIGHT);
    levels.next = {1, 1};
    t.pointerUp(levels, POINT{});
    EXPECT_TRUE(t.done());
    EXPECT_EQ(t.chosen(), 11u);

    MenuTracker outside;
    levels.next = {-1, -1};
    outside.pointerMove(levels, POINT{});
    outside.pointerUp(levels, POINT{});
    EXPECT_FALSE(outside.done());  // moving and releasing outside do nothing
    outside.pointerDown(levels, POINT{});
    EXPECT_TRUE(outside.done());
    EXPECT_EQ(outside.chosen(), 0u);
}
