// The choice between files beside the program and per-user files.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/kernel/file_places.h"
#include "platform/testing/temp_dir.h"

namespace {

using korva::kernel::choosePlaces;
using korva::kernel::FilePlaces;
using korva::kernel::PlaceEnvironment;

// The second argument says whether the program is installed. With false, the environment is
// ignored although all three of its values are usable, and both places are the program's own
// directory.
TEST(FilePlaces, ABuildFolderKeepsEverythingBesideTheProgram) {
    FilePlaces p = choosePlaces("/src/build/korva", false, {"/c", "/d", "/home/u"});
    EXPECT_FALSE(p.perUser);
    EXPECT_EQ(p.data, "/src/build");
    EXPECT_EQ(p.config, "/src/build");
    EXPECT_EQ(korva::kernel::profileLocation(p, "/src/build/KORVA.INI"), "/src/build/KORVA.INI");
}

// The environment is given as config base, data base, home. A usable base gets "/korva" appended;
// otherwise the default under the home is taken.
TEST(FilePlaces, AnInstalledProgramUsesTheUsersDirectories) {
    struct Case {
        PlaceEnvironment env;
        const char* data;
        const char* config;
    } cases[] = {
        {{"/x/conf", "/x/data", "/home/u"}, "/x/data/korva", "/x/conf/korva"},
        {{"", "", "/home/u"}, "/home/u/.local/share/korva", "/home/u/.config/korva"},
        // Relative values are not base directories and count as unset.
        {{"conf", "data", "/home/u"}, "/home/u/.local/share/korva", "/home/u/.config/korva"},
    };
    for (const Case& c : cases) {
        FilePlaces p = choosePlaces("/usr/bin/korva", true, c.env);
        EXPECT_TRUE(p.perUser);
        EXPECT_EQ(p.data, c.data);
        EXPECT_EQ(p.config, c.config);
        // Derived from the program's path and not from the environment: /usr/bin/korva leads to
        // /usr/share/korva in each case.
        EXPECT_EQ(p.shared, "/usr/share/korva");
        // Profile files of the program's directory live with the settings; the data stays.
        EXPECT_EQ(korva::kernel::profileLocation(p, p.data + "/KORVA.INI"), p.config + "/KORVA.INI");
        EXPECT_EQ(korva::kernel::profileLocation(p, p.data + "/SYSTEM.INI"), p.config + "/SYSTEM.INI");
        EXPECT_EQ(korva::kernel::profileLocation(p, "/elsewhere/KORVA.INI"), "/elsewhere/KORVA.INI");
        // Just files directly in the data directory are redirected; one in a subdirectory keeps
        // its path.
        EXPECT_EQ(korva::kernel::profileLocation(p, p.data + "/sub/A.INI"), p.data + "/sub/A.INI");
    }
}

TEST(FilePlaces, AnInstallationPrefixCountsAsInstalledEvenWhenWritable) {
    korva::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("prefix/bin"));
    std::filesystem::create_directories(dir.file("build"));
    // Both directories are writable here and neither has a share/korva beside it, so neither
    // counts as installed.
    EXPECT_FALSE(korva::kernel::isInstalledProgram(dir.file("prefix/bin/korva")));
    EXPECT_FALSE(korva::kernel::isInstalledProgram(dir.file("build/korva")));
    // This directory next to bin is all that changes between the two checks of the same path, so
    // it alone turns the answer.
    std::filesystem::create_directories(dir.file("prefix/share/korva"));
    EXPECT_TRUE(korva::kernel::isInstalledProgram(dir.file("prefix/bin/korva")));
    // The program's directory was not created, and that too counts as installed.
    EXPECT_TRUE(korva::kernel::isInstalledProgram(dir.file("missing/korva")));
}

}  // namespace

// What `cmake --install --prefix ~/.local` leaves in the per-user data directory (the
// directory 0755, the help file 0644) becomes private; the files of others are left alone.
TEST(FilePlaces, ThePerUserDirectoryAndItsFilesAreMadePrivate) {
    korva::testing::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string data = dir.file("korva");
    ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
    std::ofstream(data + "/korva.hlp") << "help";
    std::ofstream(data + "/KORVA.TIT") << "";
    // mkdir and ofstream modes are subject to the umask; chmod is not, so the files start with
    // exactly these open modes whatever the umask of the test run.
    ASSERT_EQ(::chmod((data + "/korva.hlp").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((data + "/KORVA.TIT").c_str(), 0664), 0);
    ASSERT_EQ(::mkdir((data + "/sub").c_str(), 0755), 0);
    korva::kernel::makePrivate(data);
    auto mode = [](const std::string& path) {
        struct stat st {};
        // A failed stat gives 07777, which equals none of the expected modes, so a missing path
        // fails the test.
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    EXPECT_EQ(mode(data), 0700u);
    EXPECT_EQ(mode(data + "/korva.hlp"), 0600u);
    EXPECT_EQ(mode(data + "/KORVA.TIT"), 0600u);
    // Directories keep the owner's execute bit, without which they could not be entered; files get
    // 0600.
    EXPECT_EQ(mode(data + "/sub"), 0700u);
    // Already private: as it was.
    korva::kernel::makePrivate(data);
    EXPECT_EQ(mode(data), 0700u);
}
