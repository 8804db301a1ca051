/*
 * Checks how edit text is split into visual lines and how character positions map to pixels and
 * back. The tests fill EditLayoutParams, give a string to layoutLines and pass a resulting line on
 * to xOfPos, posAtX, lineWidth or lineOfPos. Fixed metrics of 6 pixels a character let the
 * expected numbers be worked out by hand. The params keep a pointer to the metrics, so the metrics
 * must outlive them.
 */
#include "platform/user/controls/edit_layout.h"

#include <gtest/gtest.h>

namespace korva::user::controls {
namespace {

// Every character 6 pixels wide, lines 13 high.
EditMetrics fixedMetrics() {
    EditMetrics m;
    m.widths.fill(6);
    m.height = 13;
    return m;
}

std::vector<std::pair<int, int>> spans(const std::vector<VisualLine>& lines) {
    std::vector<std::pair<int, int>> out;
    for (const VisualLine& l : lines) out.push_back({l.start, l.end});
    return out;
}

TEST(EditLayout, TabStopsFromTheListThenAtTheInterval) {
    EditLayoutParams p;
    p.tabInterval = 48;
    EXPECT_EQ(nextTabStop(p, 0), 48);
    EXPECT_EQ(nextTabStop(p, 48), 96);
    p.tabStops = {100, 150};
    p.tabInterval = 50;
    EXPECT_EQ(nextTabStop(p, 0), 100);
    EXPECT_EQ(nextTabStop(p, 100), 150);
    // 151 is past the last listed stop, so the interval takes over: the next multiple of 50 is
    // 200.
    EXPECT_EQ(nextTabStop(p, 151), 200);
}

TEST(EditLayout, TabsMoveTheTextToTheStopInMultiLineEdits) {
    EditMetrics m = fixedMetrics();
    EditLayoutParams p{.metrics = &m, .tabStops = {60}, .tabInterval = 60, .multiline = true};
    std::string t = "ab \tArtist";
    auto lines = layoutLines(t, p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(xOfPos(t, lines[0], 3, p), 18);
    EXPECT_EQ(xOfPos(t, lines[0], 4, p), 60);
    EXPECT_EQ(xOfPos(t, lines[0], 5, p), 66);
    // The tab covers pixels 18 to 60 with its middle at 39, so 38 gives the position before it and
    // 40 the one after.
    EXPECT_EQ(posAtX(t, lines[0], 38, p), 3);  // left half of the tab
    EXPECT_EQ(posAtX(t, lines[0], 40, p), 4);
    EXPECT_EQ(posAtX(t, lines[0], 1000, p), 10);
    EXPECT_EQ(lineWidth(t, lines[0], p), 60 + 36);
}

TEST(EditLayout, HardLinesEndBeforeTheLineBreak) {
    EditMetrics m = fixedMetrics();
    EditLayoutParams p{.metrics = &m, .multiline = true};
    std::string t = "ab\r\n\r\ncd";
    EXPECT_EQ(spans(layoutLines(t, p)), (std::vector<std::pair<int, int>>{{0, 2}, {4, 4}, {6, 8}}));
    // A trailing line break leaves an empty last line, 4..4, where the caret can stand.
    EXPECT_EQ(spans(layoutLines("ab\r\n", p)), (std::vector<std::pair<int, int>>{{0, 2}, {4, 4}}));
    p.multiline = false;
    EXPECT_EQ(spans(layoutLines(t, p)), (std::vector<std::pair<int, int>>{{0, 8}}));
}

TEST(EditLayout, WrapsAfterTheLastBlankThatFitsOrInsideALongWord) {
    EditMetrics m = fixedMetrics();
    EditLayoutParams p{.metrics = &m, .wrapWidth = 60, .multiline = true};  // 10 characters
    std::string t = "one two three\r\nabcdefghijklmnop";
    auto lines = layoutLines(t, p);
    // Ten characters reach into "three", so the break goes back to just after the blank at 7. The
    // 16 letters offer no blank and are cut at ten.
    EXPECT_EQ(spans(lines), (std::vector<std::pair<int, int>>{{0, 8}, {8, 13}, {15, 25}, {25, 31}}));
    // The caret at a soft break shows at the start of the next line.
    EXPECT_EQ(lineOfPos(lines, 7), 0);
    EXPECT_EQ(lineOfPos(lines, 8), 1);
    EXPECT_EQ(lineOfPos(lines, 13), 1);
    EXPECT_EQ(lineOfPos(lines, 15), 2);
    EXPECT_EQ(lineOfPos(lines, 31), 3);
    // Blanks hang past the edge instead of starting the next line.
    EXPECT_EQ(spans(layoutLines("abcdefghij   k", p)), (std::vector<std::pair<int, int>>{{0, 13}, {13, 14}}));
}

}  // namespace
}  // namespace korva::user::controls
