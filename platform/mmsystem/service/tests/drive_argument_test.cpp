// The drive value a disc named on the command line becomes, or why it cannot be opened.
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
        {"-x", "/home/u/-x"},
        {"--", "/home/u/--"},
        // A colon in a file's name does not make it an address.
        {"disc:1.cue", "/home/u/disc:1.cue"},
        {"file:///discs/My%20Disc.nrg", "/discs/My Disc.nrg"},
        {"file://localhost/discs/x.cue", "/discs/x.cue"},
        {"FILE://LocalHost/discs/x.cue", "/discs/x.cue"},
        {"file://thishost/discs/x.cue", "/discs/x.cue"},
        {"file:/discs/x.cue", "/discs/x.cue"},
        // A bad or NUL escape stays as written.
        {"file:///discs/a%2.cue", "/discs/a%2.cue"},
        {"file:///discs/a%00.cue", "/discs/a%00.cue"},
        {"cdda://sr0", "auto"},
    };
    for (const Case& c : cases) {
        // The directory and the host name are passed in, so the results do not depend on where the
        // test runs.
        korva::cdd::DriveArgument d = korva::cdd::driveForArgument(c.argument, "/home/u", "thishost");
        EXPECT_EQ(d.drive, c.drive) << c.argument;
        EXPECT_EQ(d.error, "") << c.argument;
        EXPECT_EQ(d.workingDir, "/home/u") << c.argument;
    }
}

TEST(DriveArgument, WhatCannotBeOpenedIsRefusedWithTheReason) {
    struct Case {
        const char* argument;
        const char* error;
    } cases[] = {
        {"file://otherhost/discs/x.cue",
         "'file://otherhost/discs/x.cue' is a file of another machine (otherhost): only this machine's files can be opened"},
        {"http://example.test/x.cue",
         "'http://example.test/x.cue': a http: address cannot be opened; a disc is a file (a path or a file:// URI) or an "
         "audio CD (cdda://)"},
        {"SMB://share/x.cue",
         "'SMB://share/x.cue': a smb: address cannot be opened; a disc is a file (a path or a file:// URI) or an audio CD "
         "(cdda://)"},
        {"file://localhost", "'file://localhost' names no file"},
        {"", "an empty name is no disc"},
    };
    for (const Case& c : cases) {
        korva::cdd::DriveArgument d = korva::cdd::driveForArgument(c.argument, "/home/u", "thishost");
        // The whole text is compared, so a change of wording in the messages has to be made in the
        // table too.
        EXPECT_EQ(d.error, c.error) << c.argument;
        EXPECT_EQ(d.drive, "") << c.argument;
    }
}

}  // namespace
