// korva-titles run as a person runs it, on database files in a temporary directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace {

// Runs the built program as a child process on small database files and checks its exit status,
// both output streams and, after a delete, the files left behind. Tests that need a database call
// writeExample, then pass arguments to run and compare the ToolRun it returns. The expected texts
// depend on the example's titles and lengths, so the two must change together. A status of -1
// stands for a child that did not exit normally, such as one ended by a signal.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Binary mode keeps CR LF visible to the comparisons. A file that cannot be opened reads as an
// empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// googletest builds a new fixture object for each test, so each has its own temporary directory
// and no test sees another's files.
class titlesTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp.path();
        // A fatal failure in SetUp keeps the test body from running; with an empty dir the paths
        // would start at the filesystem root.
        ASSERT_FALSE(dir.empty());
    }
    // Turns each line feed into CR LF, so callers write plain "\n"; a text that already had CR LF
    // would end up with two CRs.
    void write(const std::string& name, const std::string& text) {
        std::string bytes;
        for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    // The number after # in KORVA.TIT equals the count of that title's lines in KORVA.DET, 3 and 2
    // here. Two rows are there for their edge cases: "lanterns" in small letters, and a LOW TIDE
    // track with an empty name.
    void writeExample() {
        write("KORVA.TIT", "EVENING SONGS#3\nLOW TIDE#2\n");
        write("KORVA.DET",
              "EVENING SONGS#Slow River #First Band#185\n"
              "EVENING SONGS#lanterns #First Band#252\n"
              "EVENING SONGS#Night Bus #Second Band#179\n"
              "LOW TIDE#Harbour #Third Band#300\n"
              "LOW TIDE##Third Band#67\n");
    }
    // Starts the program without a shell, so titles and paths with spaces need no quoting.
    ToolRun run(std::vector<std::string> args, const std::string& program = KORVA_TITLES_TOOL) {
        std::string out = dir + "/.out", err = dir + "/.err";
        pid_t pid = fork();
        if (pid == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Descriptors 1 and 2 stay open across execv, so the tool's output lands in the two
            // files.
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            // args is the function's own copy, so its strings are writable and live until execv
            // has read them.
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only when execv fails. _exit keeps the child from running the test program's
            // exit handlers or flushing its buffers a second time; 127 then shows up as the
            // status.
            _exit(127);
        }
        int status = 0;
        // Waiting comes before reading, since the files are complete only once the child has
        // ended.
        waitpid(pid, &status, 0);
        ToolRun result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
        unlink(out.c_str());
        unlink(err.c_str());
        return result;
    }
    korva::testing::TempDir temp;
    std::string dir;
};

TEST_F(titlesTool, LookupPrintsTheTextsAsTheLookupLeavesThem) {
    writeExample();
    ToolRun r = run({"--dir", dir, "lookup", "185", "252", "179"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "CD: EVENING SONGS\n"
              "Track: Slow River\nArtist: First Band\n"
              "Track: Lanterns\nArtist: First Band\n"
              "Track: Night Bus\nArtist: Second Band\n");
    // The stored lengths are 300 and 67, so a single second's difference in one track is enough
    // for no match.
    r = run({"--dir", dir, "lookup", "300", "68"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "CD: No Title\nTrack: Track1\nArtist: Unknown\nTrack: Track2\nArtist: Unknown\n");
    EXPECT_EQ(r.err, "korva-titles: no entry for this disc in " + dir + "\n");
}

TEST_F(titlesTool, SearchAndDeleteWorkOnTheFiles) {
    writeExample();
    ToolRun r = run({"--dir", dir, "search", "low tide"});
    EXPECT_EQ(r.status, 0);
    // The second track has no name, so its line starts with the TAB.
    EXPECT_EQ(r.out, "Harbour \tThird Band\r\n\tThird Band\r\n");
    // A title is taken as the editor stores it, in capitals; delete names what it removed.
    r = run({"--dir", dir, "delete", "Low tide"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "deleted 'LOW TIDE' (2 tracks) from " + dir + ":\nHarbour \tThird Band\r\n\tThird Band\r\n");
    EXPECT_EQ(slurp(dir + "/KORVA.TIT"), "EVENING SONGS#3\r\n");
    // Nothing matched: said so, with a failing exit status, and nothing changed.
    std::string tit = slurp(dir + "/KORVA.TIT"), det = slurp(dir + "/KORVA.DET");
    // LOW TIDE was deleted above, so both commands now miss; the files are compared with their
    // contents from before the loop.
    for (const char* command : {"search", "delete"}) {
        r = run({"--dir", dir, command, "LOW TIDE"});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_EQ(r.err, "korva-titles: no entry titled 'LOW TIDE' in " + dir + "\n") << command;
    }
    EXPECT_EQ(slurp(dir + "/KORVA.TIT"), tit);
    EXPECT_EQ(slurp(dir + "/KORVA.DET"), det);
}

TEST_F(titlesTool, UsesTheProgramsDirectoryByDefault) {
    writeExample();
    std::string copy = dir + "/korva-titles";
    // The copy puts the program beside the example files, which it must then find without --dir.
    std::string command = std::string("cp '") + KORVA_TITLES_TOOL + "' '" + copy + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    ToolRun r = run({"lookup", "300", "67"}, copy);
    EXPECT_EQ(r.status, 0) << r.err;
    // The empty track name is shown as "Track2", while its artist still comes from the database.
    EXPECT_EQ(r.out, "CD: LOW TIDE\nTrack: Harbour\nArtist: Third Band\nTrack: Track2\nArtist: Third Band\n");
}

TEST_F(titlesTool, FailsClearlyWhenTheFilesCannotBeRead) {
    std::string missing = dir + "/no-such-dir";
    // args[2] is the command, used to name the failing case; the directory does not exist, so each
    // command must report the same system reason.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--dir", missing, "lookup", "100"},
          std::vector<std::string>{"--dir", missing, "search", "X"},
          std::vector<std::string>{"--dir", missing, "delete", "X"}}) {
        ToolRun r = run(args);
        EXPECT_EQ(r.status, 1) << args[2];
        EXPECT_EQ(r.err, "korva-titles: Can't Open Datafile in " + missing +
                             ": No such file or directory\n")
            << args[2];
    }
}

// A usage mistake exits 2 with the usage on stderr; a database that cannot be read or a
// title not there exits 1.
TEST_F(titlesTool, RefusesBadArguments) {
    // Covers a missing command, a missing value for --dir, missing operands, lengths that do not
    // parse, an unknown command, and 21 tracks, one over the limit.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--dir"}, {"--dir", dir}, {"--dir", dir, "lookup"}, {"--dir", dir, "lookup", "3:05"},
        {"--dir", dir, "lookup", "-1"}, {"--dir", dir, "search"}, {"--dir", dir, "frobnicate"},
        {"--dir", dir, "lookup", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
         "14", "15", "16", "17", "18", "19", "20", "21"},
    };
    for (const auto& args : cases) {
        ToolRun r = run(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_TRUE(r.err.starts_with("korva-titles: ")) << r.err;
        EXPECT_NE(r.err.find("Usage: korva-titles [--dir DIR]"), std::string::npos) << args.size();
        EXPECT_EQ(r.out, "") << args.size();
    }
    // Help that was asked for is no mistake: the same text, but on stdout and with status 0.
    ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: korva-titles [--dir DIR]"), std::string::npos);
}

}  // namespace
