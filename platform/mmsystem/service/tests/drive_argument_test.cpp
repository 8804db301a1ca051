// The drive value a disc named on the command line becomes.
#include <gtest/gtest.h>

#include "platform/mmsystem/service/drive_argument.h"

namespace {

TEST(DriveArgument, PathsUrisAndTheAudioCd) {
    struct Case {
        const char* argument;
        const char* drive;
    } cases[] = {
        {"/discs/a.cue", "/discs/a.cue"},
        {"a.cue", "/home/u/a.cue"},
        {"sub/b.toc", "/home/u/sub/b.toc"},
        {"file:///discs/My%20Disc.nrg", "/discs/My Disc.nrg"},
        {"file://localhost/discs/x.cue", "/discs/x.cue"},
        // A bad or NUL escape stays as written.
        {"file:///discs/a%2.cue", "/discs/a%2.cue"},
        {"file:///discs/a%00.cue", "/discs/a%00.cue"},
        {"cdda://sr0", "auto"},
    };
    for (const Case& c : cases) EXPECT_EQ(korva::cdd::driveForArgument(c.argument, "/home/u"), c.drive) << c.argument;
}

}  // namespace
