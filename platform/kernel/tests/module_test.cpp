// GetModuleFileName and lstrcpy.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/kernel/module.h"
#include "platform/kernel/testing_hooks.h"
#include "platform/win16/kernel.h"

namespace {

TEST(Module, FileNameIsTheProgramPathCutToTheBuffer) {
    korva::kernel::testing::setModulePath("/tmp/run/korva");
    char path[128];
    // The result counts the 14 characters of the path without the closing zero.
    EXPECT_EQ(GetModuleFileName(HINSTANCE(1), path, sizeof path), 14);
    EXPECT_STREQ(path, "/tmp/run/korva");
    char small[6];
    // Six bytes hold five characters and the zero, so the path is cut to "/tmp/".
    EXPECT_EQ(GetModuleFileName(HINSTANCE(1), small, sizeof small), 5);
    EXPECT_STREQ(small, "/tmp/");
    EXPECT_EQ(korva::kernel::moduleDirectory(), "/tmp/run");
    EXPECT_EQ(korva::kernel::programName(), "korva");

    // An empty path brings back the real executable, whose path must contain "kernel_tests" for
    // the check below.
    korva::kernel::testing::setModulePath("");
    ASSERT_GT(GetModuleFileName(HINSTANCE(1), path, sizeof path), 0);
    EXPECT_NE(std::strstr(path, "kernel_tests"), nullptr) << path;
}

TEST(Module, LstrcpyCopiesAndReturnsTheDestination) {
    // Filled with x so that the comparison fails unless the closing zero is copied too.
    char buffer[16] = "xxxxxxxxxxxxxxx";
    EXPECT_EQ(lstrcpy(buffer, "KORVA.INI"), buffer);
    EXPECT_STREQ(buffer, "KORVA.INI");
    EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);
    EXPECT_EQ(lstrcpy(buffer, nullptr), nullptr);
}

}  // namespace
