/*
 * Checks the text model behind the edit control without any window: each test builds an
 * EditBuffer, applies edits or caret moves, and compares text, caret, selection and result code.
 * Positions are character offsets in which a line break counts as two, CR and LF. User input
 * (typeChar, insertFromUser) obeys the limit and the case folding, while program calls (setText,
 * replaceSelection) do not.
 */
#include "platform/user/controls/edit_buffer.h"

#include <gtest/gtest.h>

namespace korva::user::controls {
namespace {

EditBuffer multiline(std::string_view text) {
    EditBuffer b;
    b.multiline = true;
    setText(b, text);
    return b;
}

TEST(EditBuffer, TypingReplacesTheSelectionAndStopsAtTheLimit) {
    EditBuffer b;
    b.limit = 5;
    for (char c : std::string("abc")) EXPECT_EQ(typeChar(b, c), EditResult::changed);
    setSelection(b, 1, 2);
    // Offsets 1 to 2 hold "b", so X takes its place and the caret lands after it, at 2.
    EXPECT_EQ(typeChar(b, 'X'), EditResult::changed);
    EXPECT_EQ(b.text, "aXc");
    EXPECT_EQ(b.caret, 2);
    // Three of five characters are used, so only "12" fits. The result is full even though part of
    // the text went in.
    EXPECT_EQ(insertFromUser(b, "12345"), EditResult::full);
    EXPECT_EQ(b.text, "aX12c");
    EXPECT_EQ(typeChar(b, 'z'), EditResult::full);
    EXPECT_EQ(b.text, "aX12c");
    // Typing over a selection fits again.
    setSelection(b, 0, 5);
    EXPECT_EQ(typeChar(b, 'q'), EditResult::changed);
    EXPECT_EQ(b.text, "q");
    EXPECT_TRUE(b.modified);
}

TEST(EditBuffer, ProgramTextIgnoresTheLimitAndTheCase) {
    EditBuffer b;
    b.limit = 3;
    b.fold = CaseFold::upper;
    setText(b, "abcdef");
    EXPECT_EQ(b.text, "abcdef");
    EXPECT_FALSE(b.modified);
    moveCaret(b, 6, false);
    EXPECT_EQ(replaceSelection(b, "gh"), EditResult::changed);
    EXPECT_EQ(b.text, "abcdefgh");
    // The text is already past the limit of 3, which stops the user though it did not stop the
    // program.
    EXPECT_EQ(typeChar(b, 'i'), EditResult::full);
}

TEST(EditBuffer, UppercaseEditFoldsTypedAndPastedLetters) {
    EditBuffer b;
    b.fold = CaseFold::upper;
    // The unsigned loop variable passes the accented letter as 0xE9; a signed char could arrive
    // negative.
    for (unsigned char c : std::string("No t\xe9")) typeChar(b, c);
    insertFromUser(b, "itle 1");
    EXPECT_EQ(b.text, "NO T\xc9ITLE 1");
}

TEST(EditBuffer, LineBreaksFromTheUser) {
    EditBuffer single;
    EXPECT_EQ(typeChar(single, '\r'), EditResult::unchanged);
    insertFromUser(single, "first\r\nsecond");
    // A single-line edit keeps pasted text only up to the first line break.
    EXPECT_EQ(single.text, "first");

    EditBuffer b = multiline("");
    typeChar(b, 'a');
    typeChar(b, '\r');
    // A lone LF, a lone CR and a CR LF pair each become one CR LF.
    insertFromUser(b, "b\nc\rd\r\ne");
    EXPECT_EQ(b.text, "a\r\nb\r\nc\r\nd\r\ne");
    EXPECT_EQ(typeChar(b, 7), EditResult::unchanged);
}

TEST(EditBuffer, TheLimitNeverKeepsHalfALineBreak) {
    EditBuffer b = multiline("ab");
    b.limit = 3;
    moveCaret(b, 2, false);
    // One character of room is left and the break needs two, so nothing goes in, not even the "c"
    // that would fit alone.
    EXPECT_EQ(insertFromUser(b, "\r\nc"), EditResult::full);
    EXPECT_EQ(b.text, "ab");
}

TEST(EditBuffer, CaretStepsOverLineBreaksWhole) {
    EditBuffer b = multiline("ab\r\ncd");
    setSelection(b, 3, 3);  // between CR and LF
    EXPECT_EQ(b.caret, 2);
    EXPECT_EQ(charRight(b.text, 2), 4);
    EXPECT_EQ(charLeft(b.text, 4), 2);
    moveCaret(b, 4, false);
    // One backspace from the start of the second line removes both CR and LF and joins the lines.
    EXPECT_EQ(backspace(b), EditResult::changed);
    EXPECT_EQ(b.text, "abcd");
    b = multiline("ab\r\ncd");
    moveCaret(b, 2, false);
    EXPECT_EQ(deleteForward(b), EditResult::changed);
    EXPECT_EQ(b.text, "abcd");
    moveCaret(b, 0, false);
    EXPECT_EQ(backspace(b), EditResult::unchanged);
    moveCaret(b, 4, false);
    EXPECT_EQ(deleteForward(b), EditResult::unchanged);
}

TEST(EditBuffer, SelectionEndsAreOrderedAndClamped) {
    EditBuffer b = multiline("hello");
    setSelection(b, 4, 1);
    EXPECT_EQ(selStart(b), 1);
    EXPECT_EQ(selEnd(b), 4);
    EXPECT_EQ(selectedText(b), "ell");
    setSelection(b, 0, 99);
    EXPECT_EQ(selEnd(b), 5);
    // Extending keeps the anchor at 0 and moves only the caret, so the selection shrinks to "he".
    moveCaret(b, 2, true);
    EXPECT_EQ(b.anchor, 0);
    EXPECT_EQ(selectedText(b), "he");
    EXPECT_EQ(deleteSelection(b), EditResult::changed);
    EXPECT_EQ(b.text, "llo");
}

TEST(EditBuffer, WordSteps) {
    std::string t = "one two\tthree\r\nfour";
    EXPECT_EQ(wordRight(t, 0), 4);
    EXPECT_EQ(wordRight(t, 4), 8);
    EXPECT_EQ(wordRight(t, 8), 13);
    EXPECT_EQ(wordRight(t, 13), 15);  // over the line break
    EXPECT_EQ(wordLeft(t, 15), 13);
    EXPECT_EQ(wordLeft(t, 13), 8);
    EXPECT_EQ(wordLeft(t, 6), 4);
    // Offset 5 is inside "two", which spans 4 to 7; the tab after it is left out.
    EXPECT_EQ(wordAround(t, 5), (std::pair<int, int>{4, 7}));
    EXPECT_EQ(wordAround(t, 3), (std::pair<int, int>{3, 4}));
    // At the end of a line the word before the break is taken, not the break itself.
    EXPECT_EQ(wordAround(t, 13), (std::pair<int, int>{8, 13}));
    EXPECT_EQ(wordAround(t, 19), (std::pair<int, int>{15, 19}));
}

TEST(EditBuffer, HardLines) {
    // The lines start at offsets 0, 4 and 6, and the middle one is empty.
    std::string t = "ab\r\n\r\ncde";
    EXPECT_EQ(hardLineCount(t), 3);
    EXPECT_EQ(hardLineStart(t, 0), 0);
    EXPECT_EQ(hardLineStart(t, 1), 4);
    EXPECT_EQ(hardLineStart(t, 2), 6);
    EXPECT_EQ(hardLineStart(t, 3), -1);
    // The offset of the CR still belongs to the line it ends.
    EXPECT_EQ(hardLineOf(t, 2), 0);
    EXPECT_EQ(hardLineOf(t, 4), 1);
    EXPECT_EQ(hardLineOf(t, 9), 2);
    EXPECT_EQ(hardLineLength(t, 1), 0);
    EXPECT_EQ(hardLineLength(t, 2), 3);
    // Empty text still has one line.
    EXPECT_EQ(hardLineCount(""), 1);
}

}  // namespace
}  // namespace korva::user::controls
