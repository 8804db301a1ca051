// The text of an edit control with its caret and selection, and the editing operations
// on them. Lines end with CR LF; the caret never stands between the CR and the LF. No
// drawing or windows here: edit.cpp handles messages and paints.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace korva::user::controls {

enum class CaseFold { none, upper, lower };

struct EditBuffer {
    std::string text;
    int anchor = 0;  // the end of the selection that stays put
    int caret = 0;   // the end that moves, where the caret shows
    int limit = 30000;  // characters the user may bring the text to
    bool multiline = false;
    CaseFold fold = CaseFold::none;
    bool modified = false;
};

int selStart(const EditBuffer& b);
int selEnd(const EditBuffer& b);
inline bool hasSelection(const EditBuffer& b) { return b.anchor != b.caret; }
std::string_view selectedText(const EditBuffer& b);

// Clamps both ends into the text and out of any CR LF pair.
void setSelection(EditBuffer& b, int anchor, int caret);
// Moves the caret; with `extend` the anchor stays, else the selection collapses.
void moveCaret(EditBuffer& b, int pos, bool extend);
// Replaces the text as WM_SETTEXT does: no limit, no case folding, caret at the start.
void setText(EditBuffer& b, std::string_view text);

enum class EditResult {
    unchanged,  // nothing to do
    changed,    // the text changed
    full,       // the limit cut the insertion short (part of it may have gone in)
};

// From the program (EM_REPLACESEL): inserted as given, without limit or case folding.
EditResult replaceSelection(EditBuffer& b, std::string_view s);
// From the user (typing, paste): folded to the control's case, line breaks made CR LF
// (a single-line edit keeps only the first line), cut to the limit.
EditResult insertFromUser(EditBuffer& b, std::string_view s);
// A typed character: CR becomes a line break in a multi-line edit and is ignored in a
// single-line one; other control characters are ignored.
EditResult typeChar(EditBuffer& b, unsigned char c);
EditResult backspace(EditBuffer& b);
EditResult deleteForward(EditBuffer& b);
// Deletes the selection (cut, clear).
EditResult deleteSelection(EditBuffer& b);

// Caret steps in the text: one character (a CR LF pair counts as one), one word.
int charLeft(std::string_view t, int pos);
int charRight(std::string_view t, int pos);
int wordLeft(std::string_view t, int pos);
int wordRight(std::string_view t, int pos);
// The word (or run of blanks) around `pos`, for a double click.
std::pair<int, int> wordAround(std::string_view t, int pos);

// Hard lines (between CR LF pairs).
int hardLineCount(std::string_view t);
int hardLineStart(std::string_view t, int line);  // -1 past the last line
int hardLineOf(std::string_view t, int pos);
int hardLineLength(std::string_view t, int line);

}  // namespace korva::user::controls
