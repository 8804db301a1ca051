/*
 * Checks the help parser on small inline texts: line joining, bullets, links with and without
 * labels, lookup in another case, and the choice of the index topic.
 */
#include <gtest/gtest.h>

#include "platform/user/help/help_file.h"

using namespace korva::help;

TEST(HelpFile, TopicsParagraphsLinksAndBullets) {
    // The text mixes "\r\n" and "\n" line ends, and its second line stands before any @topic, so
    // it must not turn up in a paragraph.
    const char* text =
        "; a comment\r\n"
        "ignored before any topic\n"
        "@title KORVA Help\n"
        "@topic Index Contents\n"
        "First line\n"
        "  joined here.\n"
        "\n"
        "* [[play|Playing a disc]]\n"
        "* [[Modes]] and more\n"
        "@topic play Playing a disc\n"
        "Press [[nowhere|a link]] or [[broken\n";
    HelpFile f = parse(text);
    EXPECT_EQ(f.title, "KORVA Help");
    ASSERT_EQ(f.topics.size(), 2u);
    const Topic& index = f.topics[0];
    EXPECT_EQ(index.name, "index");
    EXPECT_EQ(index.title, "Contents");
    ASSERT_EQ(index.paragraphs.size(), 3u);
    // Two source lines make three runs, since the space between them is one too.
    ASSERT_EQ(index.paragraphs[0].runs.size(), 3u);
    EXPECT_EQ(index.paragraphs[0].runs[0].text + index.paragraphs[0].runs[1].text + index.paragraphs[0].runs[2].text,
              "First line joined here.");
    EXPECT_FALSE(index.paragraphs[0].bullet);
    EXPECT_TRUE(index.paragraphs[1].bullet);
    ASSERT_EQ(index.paragraphs[1].runs.size(), 1u);
    EXPECT_EQ(index.paragraphs[1].runs[0].text, "Playing a disc");
    EXPECT_EQ(index.paragraphs[1].runs[0].link, "play");
    // A link without a label shows its target as written, while the link itself is lower-cased.
    EXPECT_EQ(index.paragraphs[2].runs[0].text, "Modes");
    EXPECT_EQ(index.paragraphs[2].runs[0].link, "modes");
    EXPECT_EQ(index.paragraphs[2].runs[1].text, " and more");

    const Topic* play = findTopic(f, "PLAY");
    ASSERT_NE(play, nullptr);
    ASSERT_EQ(play->paragraphs.size(), 1u);
    const auto& runs = play->paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].link, "nowhere");
    EXPECT_EQ(runs[2].text, " or [[broken");  // an unclosed link stays text
    EXPECT_EQ(indexTopic(f), &f.topics[0]);
}

TEST(HelpFile, IndexFallsBackToTheFirstTopicAndEmptyFilesHaveNone) {
    // Kept in a variable because indexTopic returns a pointer into the file; the temporaries below
    // are only compared with nullptr.
    HelpFile f = parse("@topic intro Introduction\nHello\n");
    EXPECT_EQ(indexTopic(f)->name, "intro");
    EXPECT_EQ(indexTopic(parse("no topics at all\n")), nullptr);
    EXPECT_EQ(indexTopic(parse("")), nullptr);
}
