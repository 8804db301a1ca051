/*
 * Edits a text held with an anchor and a caret, both byte offsets into it. Edits from typing and
 * deleting first settle a range as the selection and then go through one routine that replaces it,
 * collapses both offsets after the new text and sets the modified flag. User input is folded,
 * normalized and cut to the limit before it gets there; program text skips those steps. The
 * navigation functions work on a plain view and return offsets, so a caller passes the result to
 * moveCaret or setSelection to apply it.
 */
#include "platform/user/controls/edit_buffer.h"

#include <algorithm>

#include "platform/user/controls/text_case.h"

namespace korva::user::controls {

namespace {

int length(const EditBuffer& b) { return static_cast<int>(b.text.size()); }

bool insideBreak(std::string_view t, int pos) {
    return pos > 0 && pos < static_cast<int>(t.size()) && t[pos - 1] == '\r' && t[pos] == '\n';
}

// Besides limiting the range, this steps back out of a CR LF pair: in "a\r\nb" position 2 becomes
// 1, so an edit made there can't split the break.
int clampPos(std::string_view t, int pos) {
    pos = std::clamp(pos, 0, static_cast<int>(t.size()));
    return insideBreak(t, pos) ? pos - 1 : pos;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// A lone CR or LF counts as a break for word steps, while the hard-line functions count only full
// CR LF pairs.
bool isBreak(char c) { return c == '\r' || c == '\n'; }

// Puts `s` in place of the selection; the caret ends after it.
void splice(EditBuffer& b, std::string_view s) {
    int start = selStart(b), end = selEnd(b);
    b.text.replace(start, end - start, s);
    b.anchor = b.caret = start + static_cast<int>(s.size());
    b.modified = true;
}

// The line breaks of user input as the control keeps them.
std::string normalized(const EditBuffer& b, std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (isBreak(c)) {
            if (!b.multiline) break;
            out += "\r\n";
            // Skips the LF of a pair just written, or one CR LF in the input would become two line
            // breaks.
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            continue;
        }
        unsigned char u = static_cast<unsigned char>(c);
        if (b.fold == CaseFold::upper) u = upperChar(u);
        if (b.fold == CaseFold::lower) u = lowerChar(u);
        out += static_cast<char>(u);
    }
    return out;
}

}  // namespace

int selStart(const EditBuffer& b) { return std::min(b.anchor, b.caret); }
int selEnd(const EditBuffer& b) { return std::max(b.anchor, b.caret); }

// The view points into b.text, so copy it before the next edit.
std::string_view selectedText(const EditBuffer& b) {
    return std::string_view(b.text).substr(selStart(b), selEnd(b) - selStart(b));
}

// The anchor may lie after the caret; selStart and selEnd put them in order.
void setSelection(EditBuffer& b, int anchor, int caret) {
    b.anchor = clampPos(b.text, anchor);
    b.caret = clampPos(b.text, caret);
}

void moveCaret(EditBuffer& b, int pos, bool extend) {
    b.caret = clampPos(b.text, pos);
    if (!extend) b.anchor = b.caret;
}

// Both offsets go back to 0 because the old ones might lie past the end of the new text.
void setText(EditBuffer& b, std::string_view text) {
    b.text.assign(text);
    b.anchor = b.caret = 0;
    b.modified = false;
}

EditResult replaceSelection(EditBuffer& b, std::string_view s) {
    if (s.empty() && !hasSelection(b)) return EditResult::unchanged;
    splice(b, s);
    return EditResult::changed;
}

EditResult insertFromUser(EditBuffer& b, std::string_view s) {
    std::string in = normalized(b, s);
    // The selected text is about to go, so its length counts as room: with a limit of 10, a text
    // of 9 and 3 selected, 4 characters fit. The result is negative when the program has set a
    // text longer than the limit, hence the max below.
    int room = b.limit - (length(b) - (selEnd(b) - selStart(b)));
    bool cut = false;
    if (static_cast<int>(in.size()) > room) {
        cut = true;
        size_t keep = static_cast<size_t>(std::max(0, room));
        // Never keep half of a line break.
        if (keep > 0 && keep < in.size() && in[keep - 1] == '\r' && in[keep] == '\n') --keep;
        in.resize(keep);
    }
    if (in.empty()) {
        // A full control keeps its selection: nothing was typed over it.
        if (cut) return EditResult::full;
        // Input that is empty without having been cut still replaces a selection, which deletes
        // it.
        if (!hasSelection(b)) return EditResult::unchanged;
    }
    splice(b, in);
    return cut ? EditResult::full : EditResult::changed;
}

EditResult typeChar(EditBuffer& b, unsigned char c) {
    // The single-line case is answered here because insertFromUser would reduce the CR to an empty
    // string, and that can delete the selection.
    if (c == '\r') return b.multiline ? insertFromUser(b, "\r\n") : EditResult::unchanged;
    if (c == '\t') return b.multiline ? insertFromUser(b, "\t") : EditResult::unchanged;
    if (c < 32 || c == 127) return EditResult::unchanged;
    char ch = static_cast<char>(c);
    return insertFromUser(b, std::string_view(&ch, 1));
}

EditResult deleteSelection(EditBuffer& b) {
    if (!hasSelection(b)) return EditResult::unchanged;
    splice(b, {});
    return EditResult::changed;
}

EditResult backspace(EditBuffer& b) {
    if (hasSelection(b)) return deleteSelection(b);
    if (b.caret == 0) return EditResult::unchanged;
    // Selects the character on the left and deletes it as a selection. A line break goes whole:
    // with the caret at 4 in "ab\r\n" the anchor lands on 2.
    b.anchor = charLeft(b.text, b.caret);
    return deleteSelection(b);
}

EditResult deleteForward(EditBuffer& b) {
    if (hasSelection(b)) return deleteSelection(b);
    if (b.caret >= length(b)) return EditResult::unchanged;
    b.anchor = charRight(b.text, b.caret);
    return deleteSelection(b);
}

int charLeft(std::string_view t, int pos) {
    pos = clampPos(t, pos);
    if (pos == 0) return 0;
    if (pos >= 2 && t[pos - 1] == '\n' && t[pos - 2] == '\r') return pos - 2;
    return pos - 1;
}

int charRight(std::string_view t, int pos) {
    int n = static_cast<int>(t.size());
    pos = clampPos(t, pos);
    if (pos >= n) return n;
    if (t[pos] == '\r' && pos + 1 < n && t[pos + 1] == '\n') return pos + 2;
    return pos + 1;
}

int wordLeft(std::string_view t, int pos) {
    pos = clampPos(t, pos);
    // At the start of a line the step only crosses the break, to the end of the line before.
    // Elsewhere blanks are skipped first and then the word: in "foo bar" 7 gives 4, and 4 gives 0.
    if (pos > 0 && isBreak(t[pos - 1])) return charLeft(t, pos);
    while (pos > 0 && isBlank(t[pos - 1])) --pos;
    while (pos > 0 && !isBlank(t[pos - 1]) && !isBreak(t[pos - 1])) --pos;
    return pos;
}

// Mirrors wordLeft but skips the word first and then its blanks, so it stops at the start of the
// next word or at the line's end.
int wordRight(std::string_view t, int pos) {
    int n = static_cast<int>(t.size());
    pos = clampPos(t, pos);
    if (pos < n && isBreak(t[pos])) return charRight(t, pos);
    while (pos < n && !isBlank(t[pos]) && !isBreak(t[pos])) ++pos;
    while (pos < n && isBlank(t[pos])) ++pos;
    return pos;
}

std::pair<int, int> wordAround(std::string_view t, int pos) {
    int n = static_cast<int>(t.size());
    pos = clampPos(t, pos);
    if (pos >= n || isBreak(t[pos])) {
        // An empty line has nothing to select, so the range is empty.
        if (pos == 0 || isBreak(t[pos - 1])) return {pos, pos};
        --pos;  // the end of a line selects the word before it
    }
    bool blank = isBlank(t[pos]);
    int s = pos, e = pos;
    while (s > 0 && !isBreak(t[s - 1]) && isBlank(t[s - 1]) == blank) --s;
    while (e < n && !isBreak(t[e]) && isBlank(t[e]) == blank) ++e;
    return {s, e};
}

int hardLineCount(std::string_view t) {
    int count = 1;
    // Written as i + 1 < size because size() - 1 would wrap around on an empty text, which counts
    // as one line.
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '\r' && t[i + 1] == '\n') ++count;
    return count;
}

int hardLineStart(std::string_view t, int line) {
    if (line < 0) return -1;
    int pos = 0;
    for (int l = 0; l < line; ++l) {
        size_t br = t.find("\r\n", pos);
        if (br == std::string_view::npos) return -1;
        pos = static_cast<int>(br) + 2;
    }
    return pos;
}

int hardLineOf(std::string_view t, int pos) {
    pos = clampPos(t, pos);
    int line = 0;
    for (int i = 0; i + 1 < static_cast<int>(t.size()) && i < pos; ++i)
        if (t[i] == '\r' && t[i + 1] == '\n' && i + 2 <= pos) ++line;
    return line;
}

int hardLineLength(std::string_view t, int line) {
    int start = hardLineStart(t, line);
    // A line that doesn't exist has length 0, the same as an empty one.
    if (start < 0) return 0;
    size_t br = t.find("\r\n", start);
    return static_cast<int>((br == std::string_view::npos ? t.size() : br) - start);
}

}  // namespace korva::user::controls
