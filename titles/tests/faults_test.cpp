// Saves and deletes that fail or are killed part-way: the two database files must stay
// whole, both old or both new, and no work file may be left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "titles/entries.h"
#include "titles/lookup.h"
#include "titles/tests/db_fixture.h"
#include "titles/work_files.h"

namespace {

// Runs `body` in a child process and returns its exit status (or -signal).
int inChild(const std::function<int()>& body) {
    // Empties the stdio buffers first, so that the child does not inherit unwritten output of the
    // parent and print it a second time.
    fflush(nullptr);
    pid_t pid = fork();
    // _exit ends the child without going back into the test, whose TearDown would otherwise run in
    // both processes on the same directory. Only the exit status reaches the parent, so a failed
    // EXPECT in a child goes unnoticed; the bodies return a different number for each failure
    // instead.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // The sign keeps the two apart: a child killed by SIGKILL gives -9, one that exits with 9
    // gives 9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int hookCalls = 0;
int hookTarget = 0;
int hookError = 0;  // 0: kill the process at the target call instead of failing it

// Returning 0 lets the step go ahead, and an errno value makes it fail. Only the call whose number
// equals hookTarget is hit, so steps after a failed one, such as the clean-up, work again.
int countingHook(DbIoStep) {
    if (++hookCalls != hookTarget) return 0;
    if (hookError == 0) raise(SIGKILL);
    return hookError;
}

// Setting the count back to 0 makes target 1 the very next step, so arm the hook right before the
// operation under test.
void armHook(int target, int error) {
    hookCalls = 0;
    hookTarget = target;
    hookError = error;
    dbIoHook = countingHook;
}

// Breaks an operation at one file step after another through dbIoHook. contentsOf first records
// the old files and those a faultless run makes; each later run starts from the old ones, is
// killed or failed at a step, and is followed by recover(). After that the two files must be a
// matching pair, old or new.
class titlesFaults : public DbFixture {
protected:
    void TearDown() override {
        // The hook is a global and would otherwise stay set for the tests that follow.
        dbIoHook = nullptr;
        DbFixture::TearDown();
    }

    // A database big enough that a work file is written out in several buffers.
    void writeBigDb() {
        std::string titles, details;
        // Track t of entry e lasts 100 + e * 10 + t seconds, so entry 15 has 250 to 259 and no two
        // entries share a time. A lookup can therefore match only the entry that was meant.
        for (int e = 0; e < 30; e++) {
            std::string title = "DISC " + std::to_string(e);
            titles += title + "#10\n";
            for (int t = 0; t < 10; t++) {
                details += title + "#Track title " + std::to_string(t) + " #Some Artist Name#" +
                           std::to_string(100 + e * 10 + t) + "\n";
            }
        }
        writeDb(titles, details);
    }
    // Writes the times straight into the state, where track t of the entry goes to index t + 1.
    // Call lookupDisc afterwards to match them.
    void setDiscOfEntry(int e) {
        state.numTracks = 10;
        for (int t = 0; t < 10; t++) state.trackSecs[t + 1] = static_cast<uint16_t>(100 + e * 10 + t);
    }

    // Finishes or clears an interrupted rewrite, as the next operation would.
    void recover() {
        DbSession session;
        // Opening the session is what settles an interrupted change, so nothing more is done
        // before closing it.
        ASSERT_EQ(openDbSession(&session, state.titPath, state.detPath).code, dbOk);
        closeDbSession(&session);
    }

    // What `operation` makes of the old files, computed once without faults.
    struct Contents {
        std::string oldTit, oldDet, newTit, newDet;
    };
    Contents contentsOf(const std::function<DbResult()>& operation) {
        Contents c{readFile("KORVA.TIT"), readFile("KORVA.DET"), "", ""};
        EXPECT_EQ(operation().code, dbOk);
        c.newTit = readFile("KORVA.TIT");
        c.newDet = readFile("KORVA.DET");
        // If old and new were equal, the comparisons in the loops would pass without proving
        // anything.
        EXPECT_TRUE(c.oldTit + c.oldDet != c.newTit + c.newDet) << "the operation changed nothing";
        restore(c);
        return c;
    }
    // Puts back the two files but not the player's state. An operation that saves must therefore
    // set the disc and look it up itself on each run.
    void restore(const Contents& c) {
        writeFile("KORVA.TIT", c.oldTit);
        writeFile("KORVA.DET", c.oldDet);
    }

    // Kills the operation at every step that changes a file, one run each.
    void killAtEveryStep(const std::function<DbResult()>& operation) {
        Contents c = contentsOf(operation);
        int kills = 0;
        // There is no upper bound: once the target is beyond the operation's last step, the child
        // is not killed, returns 0 and ends the loop. An operation that reports a failure returns
        // 1 and fails the assertion below.
        for (int target = 1;; target++) {
            int status = inChild([&] {
                // Armed inside the child, so the parent's hook stays unset and recover() runs
                // undisturbed.
                armHook(target, 0);
                return operation().code == dbOk ? 0 : 1;
            });
            if (status == 0) break;
            ASSERT_EQ(status, -SIGKILL) << "step " << target;
            kills++;
            std::string tit = readFile("KORVA.TIT"), det = readFile("KORVA.DET");
            // Right after the kill each file is judged alone, because the process may have died
            // between the two replacements. Only after recover() must both be old or both new.
            ASSERT_TRUE(tit == c.oldTit || tit == c.newTit) << "KORVA.TIT mixed at step " << target;
            ASSERT_TRUE(det == c.oldDet || det == c.newDet) << "KORVA.DET mixed at step " << target;
            recover();
            tit = readFile("KORVA.TIT");
            det = readFile("KORVA.DET");
            bool old = tit == c.oldTit && det == c.oldDet;
            bool made = tit == c.newTit && det == c.newDet;
            ASSERT_TRUE(old || made) << "old and new paired at step " << target;
            ASSERT_TRUE(strayFiles().empty()) << "work file left at step " << target;
            restore(c);
        }
        // Without this, a hook that is never called would end the loop in its first run and the
        // test would pass.
        EXPECT_GT(kills, 100);
        // The loop is left before restore(), so the files are still those of the run that was not
        // killed.
        EXPECT_EQ(readFile("KORVA.TIT"), c.newTit);
        EXPECT_EQ(readFile("KORVA.DET"), c.newDet);
    }

    // Fails each step in turn with `error`: the operation reports the failure and the
    // files stay old, or (a failure after the change was marked complete) it is finished
    // by the next operation.
    void failAtEveryStep(const std::function<DbResult()>& operation, int error) {
        Contents c = contentsOf(operation);
        int failures = 0;
        for (int target = 1;; target++) {
            armHook(target, error);
            DbResult result = operation();
            // Unset at once, so that recover() below does not run into the hook.
            dbIoHook = nullptr;
            // The operation made fewer steps than the target, so nothing was failed: it must have
            // succeeded, and all its steps have been tried.
            if (hookCalls < target) {
                EXPECT_EQ(result.code, dbOk);
                break;
            }
            std::string tit = readFile("KORVA.TIT"), det = readFile("KORVA.DET");
            if (result.code != dbOk) {
                failures++;
                EXPECT_NE(dbFailureText(result.code)[0], 0);
                // A reported failure may leave changed files only if it came while replacing them.
                // The titles file goes first, so it must be new by then, while the details may
                // still be old until recover().
                if (tit != c.oldTit || det != c.oldDet) {
                    EXPECT_EQ(result.code, dbCantReplace) << "step " << target;
                    EXPECT_EQ(tit, c.newTit) << "step " << target;
                }
            } else {
                // A failing directory sync or mark removal does not undo the change.
                EXPECT_EQ(tit, c.newTit) << "step " << target;
                EXPECT_EQ(det, c.newDet) << "step " << target;
            }
            recover();
            tit = readFile("KORVA.TIT");
            det = readFile("KORVA.DET");
            EXPECT_TRUE((tit == c.oldTit && det == c.oldDet) || (tit == c.newTit && det == c.newDet))
                << "step " << target;
            EXPECT_TRUE(strayFiles().empty()) << "step " << target;
            restore(c);
        }
        EXPECT_GT(failures, 100);
    }
};

TEST_F(titlesFaults, KilledAtAnyPointOfASaveLeavesOldOrNewFiles) {
    writeBigDb();
    killAtEveryStep([this] {
        // Entry 15 lies in the middle of the files, so lines in front of it and behind it are
        // copied in the runs.
        setDiscOfEntry(15);
        // A lookup that misses counts as a failed operation; otherwise the save would append and
        // the test would no longer cover a replacement.
        if (lookupDisc().code != dbOk || !state.discFound) return dbFailed(dbCantOpen, 0);
        return saveEntry("RENAMED DISC", "a \tb\r\nc \td\r\n");
    });
}

TEST_F(titlesFaults, KilledAtAnyPointOfADeleteLeavesOldOrNewFiles) {
    writeBigDb();
    killAtEveryStep([] { return deleteEntry("DISC 7"); });
}

TEST_F(titlesFaults, AFailedStepOfASaveLeavesOldOrNewFiles) {
    writeBigDb();
    failAtEveryStep([this] {
        // The last entry, so the replaced lines stand at the end of both files.
        setDiscOfEntry(29);
        if (lookupDisc().code != dbOk || !state.discFound) return dbFailed(dbCantOpen, 0);
        return saveEntry("LAST DISC", "x\ty\r\n");
    }, ENOSPC);
}

TEST_F(titlesFaults, AFailedStepOfADeleteLeavesOldOrNewFiles) {
    writeBigDb();
    failAtEveryStep([] { return deleteEntry("DISC 0"); }, EIO);
}

TEST_F(titlesFaults, AFailedSaveLeavesThePlayersTextsAlone) {
    writeDb(exampleTitles, exampleDetails);
    setDisc({300, 67});
    ASSERT_EQ(lookupDisc().code, dbOk);
    // Armed after the lookup, so the first step of the save itself fails. The player's texts may
    // change only once the files have.
    armHook(1, ENOSPC);
    EXPECT_EQ(saveEntry("CHANGED", "a\tb\r\n").code, dbCantWrite);
    EXPECT_STREQ(dbFailureText(dbCantWrite), "Can't Write Datafile");
    EXPECT_STREQ(state.discTitle, "CD: LOW TIDE");
    EXPECT_STREQ(state.trackInfo[0].trackText, "Track: Harbour");
}

TEST_F(titlesFaults, TheFirstRenameFailingChangesNothing) {
    writeDb(exampleTitles, exampleDetails);
    std::string before = dbBytes();
    setDisc({300, 67});
    ASSERT_EQ(lookupDisc().code, dbOk);
    // Each rename is refused, so not even the first file is replaced, and the save must remove the
    // work files it had already written.
    dbIoHook = [](DbIoStep step) { return step == dbStepRename ? EACCES : 0; };
    EXPECT_EQ(saveEntry("CHANGED", "a\tb\r\n").code, dbCantReplace);
    EXPECT_EQ(dbBytes(), before);
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(titlesFaults, AWriteBeyondTheFileSizeLimitChangesNothing) {
    writeBigDb();
    std::string before = dbBytes();
    int status = inChild([this] {
        setDiscOfEntry(0);
        if (lookupDisc().code != dbOk || !state.discFound) return 10;
        // The kernel refuses to let a file grow past 4 KB, as a full disc would.
        struct rlimit limit = {4096, 4096};
        // Past the limit the kernel sends SIGXFSZ, which would end the process; ignored, the write
        // fails with EFBIG instead. The details take about 13,000 bytes and the titles about 350,
        // so it is the details that hit the limit. The limit stays with the process, hence the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
        DbResult saved = saveEntry("FIRST", "a\tb\r\n");
        if (saved.code != dbCantWrite) return 12;
        // The result carries the system's own reason along with the code.
        if (saved.message != strerror(EFBIG)) return 13;
        if (deleteEntry("DISC 1").code != dbCantWrite) return 14;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dbBytes(), before);
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(titlesFaults, AWorkFileThatCannotBeCreatedChangesNothing) {
    writeDb(exampleTitles, exampleDetails);
    std::string before = dbBytes();
    for (const char* blocked : {"korva.tmp", "korva.dmp"}) {
        // A directory under the work file's name blocks its creation even for root, whom file
        // permissions would not stop.
        ASSERT_EQ(mkdir(path(blocked).c_str(), 0755), 0);
        setDisc({300, 67});
        ASSERT_EQ(lookupDisc().code, dbOk);
        EXPECT_EQ(saveEntry("CHANGED", "a\tb\r\n").code, dbCantWrite) << blocked;
        EXPECT_EQ(deleteEntry("LOW TIDE").code, dbCantWrite) << blocked;
        EXPECT_EQ(dbBytes(), before) << blocked;
        // The blocking directory stays, but the other work file, which could be created, must not
        // be left over.
        EXPECT_EQ(strayFiles(), std::vector<std::string>{blocked});
        ASSERT_EQ(rmdir(path(blocked).c_str()), 0);
    }
}

TEST_F(titlesFaults, AReadOnlyDirectoryStillLooksUpButChangesNothing) {
    writeDb(exampleTitles, exampleDetails);
    std::string before = dbBytes();
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    int status = inChild([this] {
        // Root writes anywhere; run as nobody so that the directory's mode counts.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        setDisc({300, 67});
        if (lookupDisc().code != dbOk || !state.discFound) return 11;
        if (saveEntry("CHANGED", "a\tb\r\n").code != dbCantWrite) return 12;
        if (deleteEntry("LOW TIDE").code != dbCantWrite) return 13;
        char result[64];
        if (searchEntry("LOW TIDE", result, sizeof result).code != dbOk) return 14;
        // The second track has no title, so its line starts with the TAB.
        if (std::string(result) != "Harbour \tThird Band\r\n\tThird Band\r\n") return 15;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Files can be removed from the directory again only with write permission on it.
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(dbBytes(), before);
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(titlesFaults, AMissingDatabaseInAReadOnlyDirectoryCannotBeOpened) {
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    int status = inChild([this] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        setDisc({300, 67});
        // The same directory mode allows a lookup when the files exist; here they are missing and
        // cannot be created.
        return lookupDisc().code == dbCantOpen ? 0 : 11;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(titlesFaults, ALeftoverWorkFileIsRemovedAndAMarkedChangeFinished) {
    writeDb(exampleTitles, exampleDetails);
    std::string before = dbBytes();
    // Without korva.cmt beside them, the two work files count as unfinished and are thrown away.
    writeFile("korva.tmp", "HALF WRITTEN#");
    writeFile("korva.dmp", "HALF");
    setDisc({300, 67});
    ASSERT_EQ(lookupDisc().code, dbOk);
    EXPECT_EQ(state.discFound, 1);
    EXPECT_EQ(dbBytes(), before);
    EXPECT_TRUE(strayFiles().empty());

    // A change marked complete before the process died is made on the next access.
    writeFile("korva.dmp", crlf("NEW#n#a#300\nNEW#m#a#67\n"));
    writeFile("korva.tmp", crlf("NEW#2\n"));
    // This file is the mark, and its presence is enough, as it is empty. The next access then puts
    // korva.tmp in place of the titles and korva.dmp in place of the details.
    writeFile("korva.cmt", "");
    ASSERT_EQ(lookupDisc().code, dbOk);
    EXPECT_STREQ(state.discTitle, "CD: NEW");
    EXPECT_TRUE(strayFiles().empty());
}

}  // namespace

namespace {

TEST_F(titlesFaults, AFifoOrADeviceAsADatabaseFileIsRefusedWithoutWaiting) {
    writeDb(exampleTitles, exampleDetails);
    for (const char* name : {"KORVA.TIT", "KORVA.DET"}) {
        std::string kept = readFile(name);
        ASSERT_EQ(unlink(path(name).c_str()), 0);
        ASSERT_EQ(mkfifo(path(name).c_str(), 0600), 0);
        // Opened blocking, the FIFO would hold every operation (and the lock) for ever; the
        // alarm ends the child then.
        int status = inChild([this] {
            alarm(10);
            setDisc({300, 67});
            DbResult looked = lookupDisc();
            if (looked.code != dbCantOpen || looked.message != strerror(EINVAL)) return 1;
            if (saveEntry("CHANGED", "a\tb\r\n").code != dbCantOpen) return 2;
            if (deleteEntry("LOW TIDE").code != dbCantOpen) return 3;
            char found[64];
            if (searchEntry("LOW TIDE", found, sizeof found).code != dbCantOpen) return 4;
            return 0;
        });
        EXPECT_EQ(status, 0) << name;
        struct stat st;
        // lstat shows what stands under the name itself: the refused operations must neither
        // remove the FIFO nor put a regular file over it.
        ASSERT_EQ(lstat(path(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
        ASSERT_EQ(unlink(path(name).c_str()), 0);
        // Puts the regular file back, so the second round tests KORVA.DET with a good titles file.
        writeFile(name, kept);
    }
}

TEST_F(titlesFaults, ALinkedDatabaseFileIsReplacedWhereItLies) {
    writeDb(exampleTitles, exampleDetails);
    ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(rename(path("KORVA.TIT").c_str(), path("elsewhere/titles").c_str()), 0);
    ASSERT_EQ(symlink(path("elsewhere/titles").c_str(), path("KORVA.TIT").c_str()), 0);
    setDisc({300, 67});
    ASSERT_EQ(lookupDisc().code, dbOk);
    ASSERT_EQ(saveEntry("CHANGED", "a\tb\r\n").code, dbOk);
    struct stat st;
    // lstat does not follow the link. A rename onto the link's own name would have left a regular
    // file here and the old titles in "elsewhere".
    ASSERT_EQ(lstat(path("KORVA.TIT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(readFile("elsewhere/titles").find("CHANGED#2\r\n"), std::string::npos);
    EXPECT_EQ(readFile("elsewhere/titles").find("LOW TIDE"), std::string::npos);
    setDisc({300, 67});
    ASSERT_EQ(lookupDisc().code, dbOk);
    EXPECT_STREQ(state.discTitle, "CD: CHANGED");
}

}  // namespace
