// Resources compiled into a static library still register in the program that links it,
// although the program refers to nothing in their object file.
#include <gtest/gtest.h>

#include "platform/kernel/resources.h"

TEST(ResourceTable, StaticLibraryResourcesReachTheProgram) {
    const korva::res::MenuTemplate* m = korva::res::findMenu("fromlibrary");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->items.size(), 1u);
    EXPECT_EQ(m->items[0].id, 1);
}
