// A fresh program directory with a title database in it, and the player's state pointed
// at it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/state.h"
#include "platform/testing/temp_dir.h"

// LF line ends of `text` as CR LF, the way the files are on disk.
std::string crlf(const std::string& text);

// The state fields that the title database reads and writes, back to their start values.
void resetTitleState();

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Writes both database files; LF in the texts becomes CR LF.
    void writeDb(const std::string& titles, const std::string& details);
    void writeFile(const std::string& name, const std::string& bytes);
    std::string readFile(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Both files, byte for byte, as one value to compare before and after.
    std::string dbBytes() const { return readFile("KORVA.TIT") + "|" + readFile("KORVA.DET"); }
    // Names in the directory other than the two database files.
    std::vector<std::string> strayFiles() const;
    void setDisc(std::initializer_list<int> seconds);

    korva::testing::TempDir temp;
    std::string dir;
};

// The worked example: EVENING SONGS (185, 252, 179) and LOW TIDE (300, 67).
extern const char exampleTitles[];
extern const char exampleDetails[];
