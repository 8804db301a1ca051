/*
 * Checks the list box's data model without a window. Free functions such as addItem, deleteItem
 * and selectItem work on a ListModel and keep its lines and selection in step, while keyTarget,
 * topToShow and clampTop compute an index for the caller to apply. An index of -1 stands for no
 * selection or a refused request.
 */
#include "platform/user/controls/listbox_model.h"

#include <gtest/gtest.h>

#include "platform/win16/user.h"

namespace korva::user::controls {
namespace {

std::vector<std::string> texts(const ListModel& m) {
    std::vector<std::string> out;
    for (const ListItem& item : m.items) out.push_back(item.text);
    return out;
}

TEST(ListModel, SortedListPlacesLinesWithoutRegardToCaseAfterEqualOnes) {
    ListModel m{.sorted = true};
    EXPECT_EQ(addItem(m, "03..04:10"), 0);
    EXPECT_EQ(addItem(m, "01..02:00"), 0);
    EXPECT_EQ(addItem(m, "beta"), 2);
    EXPECT_EQ(addItem(m, "Alpha"), 2);
    EXPECT_EQ(addItem(m, "ALPHA"), 3);  // after the equal "Alpha"
    EXPECT_EQ(texts(m), (std::vector<std::string>{"01..02:00", "03..04:10", "Alpha", "ALPHA", "beta"}));
}

TEST(ListModel, UnsortedListKeepsOrderAndRefusesIndexesPastTheEnd) {
    ListModel m;
    EXPECT_EQ(addItem(m, "b"), 0);
    EXPECT_EQ(addItem(m, "a"), 1);
    EXPECT_EQ(insertItem(m, 0, "c"), 0);
    // Here -1 means append, while -2 and an index beyond the count are refused.
    EXPECT_EQ(insertItem(m, -1, "d"), 3);
    EXPECT_EQ(insertItem(m, 5, "x"), -1);
    EXPECT_EQ(insertItem(m, -2, "x"), -1);
    // LB_INSERTSTRING does not sort, even in a sorted list.
    m.sorted = true;
    EXPECT_EQ(insertItem(m, 0, "z"), 0);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"z", "c", "b", "a", "d"}));
}

TEST(ListModel, SelectionFollowsItsLineOrGoesWithIt) {
    ListModel m;
    for (const char* t : {"a", "b", "c", "d"}) addItem(m, t);
    ASSERT_TRUE(selectItem(m, 2));
    // A line inserted before the selection moves it from 2 to 3, so "c" stays selected.
    insertItem(m, 0, "new");
    EXPECT_EQ(m.selection, 3);
    // The result is the number of lines left, not the index.
    EXPECT_EQ(deleteItem(m, 0), 4);
    EXPECT_EQ(m.selection, 2);
    EXPECT_EQ(deleteItem(m, 3), 3);  // after the selection: unchanged
    EXPECT_EQ(m.selection, 2);
    EXPECT_EQ(deleteItem(m, 2), 2);
    EXPECT_EQ(m.selection, -1);
    EXPECT_EQ(deleteItem(m, 2), -1);
    EXPECT_FALSE(selectItem(m, 7));
    EXPECT_EQ(m.selection, -1);
    // Selecting -1 counts as success and clears the selection, unlike an index past the end.
    EXPECT_TRUE(selectItem(m, -1));
    clearItems(m);
    EXPECT_TRUE(m.items.empty());
}

TEST(ListModel, FindPrefixSearchesAfterTheStartAndWraps) {
    ListModel m;
    for (const char* t : {"Apple", "banana", "apricot", "Cherry"}) addItem(m, t);
    EXPECT_EQ(findPrefix(m, -1, "AP"), 0);
    EXPECT_EQ(findPrefix(m, 0, "ap"), 2);
    EXPECT_EQ(findPrefix(m, 2, "ap"), 0);
    // The line must start with the whole search text; "Cherry" is shorter than "cherry pie" and
    // does not match.
    EXPECT_EQ(findPrefix(m, -1, "cherry pie"), -1);
    EXPECT_EQ(findPrefix(m, -1, ""), 0);
}

TEST(ListModel, KeysMoveTheSelectionWithinTheList) {
    ListModel m;
    for (int i = 0; i < 30; ++i) addItem(m, std::to_string(i));
    // A page moves by one line less than the ten shown: 5 + 9 = 14. Moves past either end stop
    // there (25 + 9 gives 29), and a key that does not move the selection gives -1.
    struct Case { int sel; int vk; int target; } cases[] = {
        {-1, VK_DOWN, 0}, {0, VK_UP, 0},     {5, VK_DOWN, 6},  {5, VK_UP, 4},     {29, VK_DOWN, 29},
        {5, VK_NEXT, 14}, {25, VK_NEXT, 29}, {5, VK_PRIOR, 0}, {12, VK_HOME, 0},  {3, VK_END, 29},
        {3, 'A', -1},
    };
    for (const Case& c : cases) {
        m.selection = c.sel;
        EXPECT_EQ(keyTarget(m, c.vk, 10), c.target) << c.sel << " " << c.vk;
    }
}

TEST(ListModel, TopLineKeepsTheSelectionInViewWithAFullLastPage) {
    ListModel m;
    for (int i = 0; i < 30; ++i) addItem(m, std::to_string(i));
    m.top = 0;
    EXPECT_EQ(topToShow(m, 5, 10), 0);
    EXPECT_EQ(topToShow(m, 12, 10), 3);
    m.top = 15;
    EXPECT_EQ(topToShow(m, 2, 10), 2);
    // The last page stays full: 30 - 10 = 20 is the highest top.
    EXPECT_EQ(clampTop(m, 28, 10), 20);
    EXPECT_EQ(clampTop(m, -4, 10), 0);
    ListModel shortList;
    addItem(shortList, "x");
    EXPECT_EQ(clampTop(shortList, 3, 10), 0);
}

}  // namespace
}  // namespace korva::user::controls
