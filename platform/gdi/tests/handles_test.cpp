// The shared 16-bit handle space.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/kernel/handles.h"

namespace {

TEST(Handles, ValuesAreUniqueAcrossTablesAndNeverSmall) {
    korva::HandleTable<int> ints;
    korva::HandleTable<std::string> strings;
    std::set<uint16_t> seen;
    for (int i = 0; i < 100; ++i) {
        uint16_t a = ints.add(i), b = strings.add(std::to_string(i));
        EXPECT_GE(a, korva::firstHandle);
        EXPECT_GE(b, korva::firstHandle);
        EXPECT_TRUE(seen.insert(a).second);
        EXPECT_TRUE(seen.insert(b).second);
        EXPECT_EQ(*ints.get(a), i);
        EXPECT_EQ(ints.get(b), nullptr);  // a string's value is no int
        EXPECT_FALSE(strings.remove(a));
    }
}

TEST(Handles, RemovedValuesAreDeadAndComeBackOnlyAfterTheCounterWraps) {
    korva::HandleTable<int> t;
    uint16_t first = t.add(1);
    EXPECT_TRUE(t.remove(first));
    EXPECT_FALSE(t.remove(first));
    EXPECT_EQ(t.get(first), nullptr);
    EXPECT_EQ(t.get(0), nullptr);
    // Fill the whole space: every value is handed out once, then the table is full.
    std::set<uint16_t> all;
    for (;;) {
        uint16_t v = t.add(2);
        if (v == 0) break;
        EXPECT_TRUE(all.insert(v).second);
    }
    // Values held elsewhere in this process (other tests' tables) are not handed out.
    EXPECT_GT(all.size(), 60000u);
    EXPECT_EQ(all.count(0), 0u);
    EXPECT_TRUE(all.count(first)) << "the freed value comes back after the wrap";
    uint16_t some = *all.begin();
    t.remove(some);
    EXPECT_EQ(t.add(3), some);
}

}  // namespace
