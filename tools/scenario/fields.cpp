/*
 * Gives scenario scripts access to the global player state by name. A static table pairs each name
 * with small functions that read, and for plain numbers also write, one member of the state.
 * findField turns a script's name into a FieldRef, which is a pointer to a table entry plus an
 * index, and readField and writeField follow that pointer. The reference stays good for the life
 * of the process because the table is built once and not changed. Range and shape are checked in
 * findField alone, so the other two must be given a FieldRef that it returned.
 */
#include "tools/scenario/fields.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

#include "app/state.h"

namespace korva::scenario {
namespace {

// One name of the table: "curTrack", "buttonState[]" (an array), "trackInfo[].trackText"
// (a member of an array's records). `count` is the array's length, 0 for a scalar.
struct Entry {
    const char* name;
    int count;
    // The functions are lambdas without captures, so they fit plain function pointers. They reach
    // the player through the global state, and entries for scalars ignore the index.
    FieldValue (*read)(int index);
    // Null marks an entry that can be read but not set. Only NUM and NUMS fill it in.
    void (*write)(int index, long long value) = nullptr;  // numbers only
};

template <typename T>
long long number(T v) {
    // Widening to long long keeps an unsigned 32-bit value positive: 0xFFFFFFFF reads as
    // 4294967295, not -1.
    return static_cast<long long>(v);
}

// A null pointer reads as empty text, so a script cannot tell the two apart.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// The member's own spelling becomes the script's name for it, so renaming a member also changes
// what scripts must write. A write casts to the member's type without a range check; a bool takes
// any number but 0 as true.
#define NUM(f)                                                                        \
    {#f, 0, [](int) -> FieldValue { return number(state.f); },                        \
     [](int, long long v) { state.f = static_cast<std::remove_reference_t<decltype(state.f)>>(v); }}
// The length comes from the array itself, so the permitted indexes follow when the array is
// resized.
#define NUMS(f)                                                                                          \
    {#f "[]", static_cast<int>(std::size(state.f)), [](int i) -> FieldValue { return number(state.f[i]); }, \
     [](int i, long long v) { state.f[i] = static_cast<std::remove_reference_t<decltype(state.f[i])>>(v); }}
#define TEXT(f) {#f, 0, [](int) -> FieldValue { return text(state.f); }}
#define TEXTS(f) {#f "[]", static_cast<int>(std::size(state.f)), [](int i) -> FieldValue { return text(state.f[i]); }}
// A handle is shown as the number inside it, which lets a script test for 0. There is no writer.
#define HANDLE(f) {#f, 0, [](int) -> FieldValue { return number(state.f.value); }}
#define MEMBER(f, m) {#f "." #m, 0, [](int) -> FieldValue { return number(state.f.m); }}
// The address is given as a number: 0 for null, otherwise a value that can differ from run to run.
#define POINTER(f, m) \
    {#f "." #m, 0, [](int) -> FieldValue { return number(reinterpret_cast<uintptr_t>(state.f.m)); }}
// One array of rectangles becomes four array entries, one for each edge, all with the same length.
#define RECTS(f)                                                                                         \
    {#f "[].left", static_cast<int>(std::size(state.f)), [](int i) -> FieldValue { return number(state.f[i].left); }}, \
    {#f "[].top", static_cast<int>(std::size(state.f)), [](int i) -> FieldValue { return number(state.f[i].top); }},   \
    {#f "[].right", static_cast<int>(std::size(state.f)), [](int i) -> FieldValue { return number(state.f[i].right); }}, \
    {#f "[].bottom", static_cast<int>(std::size(state.f)), [](int i) -> FieldValue { return number(state.f[i].bottom); }}
#define RECT_OF(f) MEMBER(f, left), MEMBER(f, top), MEMBER(f, right), MEMBER(f, bottom)

// Every field of the state record, grouped as the record groups them. A field added to
// the record is added here too.
const std::vector<Entry>& table() {
    // Built on the first call and constant from then on. FieldRef keeps addresses of these
    // elements, so the vector must not grow or be reordered afterwards.
    static const std::vector<Entry> entries = {
        // Device and volume
        NUM(cdDevice), NUM(noDevice),
        MEMBER(openParms, dwCallback), MEMBER(openParms, wDeviceID), POINTER(openParms, lpstrDeviceType),
        MEMBER(setParms, dwCallback), MEMBER(setParms, dwTimeFormat), MEMBER(setParms, dwAudio),
        MEMBER(statusParms, dwCallback), MEMBER(statusParms, dwReturn), MEMBER(statusParms, dwItem),
        MEMBER(statusParms, dwTrack),
        MEMBER(playParms, dwCallback), MEMBER(playParms, dwFrom), MEMBER(playParms, dwTo),
        NUM(auxDevice), NUM(auxAvailable), NUM(auxVolume), NUM(timerId),
        // Disc and tracks
        NUM(discReady), NUM(numTracks), NUMS(trackSecs), NUM(curTrack), NUM(prevTrack), NUM(paused),
        NUM(playing), NUMS(played), NUMS(buttonState), TEXT(discTitle),
        {"trackInfo[].trackText", maxTracks, [](int i) -> FieldValue { return text(state.trackInfo[i].trackText); }},
        {"trackInfo[].artistText", maxTracks, [](int i) -> FieldValue { return text(state.trackInfo[i].artistText); }},
        {"trackInfo[].seconds", maxTracks, [](int i) -> FieldValue { return number(state.trackInfo[i].seconds); }},
        NUM(discFound), NUMS(entrySecs),
        MEMBER(foundEntry, titleLine), MEMBER(foundEntry, detailLine),
        {"foundEntry.key", 0, [](int) -> FieldValue { return text(state.foundEntry.key); }},
        NUM(randSeed), NUM(randState),
        // Modes and switches
        NUM(continuousPlay), NUM(randomPlay), NUM(scanMode), NUM(scanJustOff), NUM(autoplay), NUM(alwaysOnTop),
        NUM(lrLock), NUM(infoMode), NUM(showElapsed), NUM(sliderActive), NUM(seekTarget),
        // A-B repeat
        NUM(abMarkA), NUM(abMarkB), NUM(abRepeat), NUM(abJustCancelled), NUM(abAMinutes), NUM(abASeconds),
        NUM(abBMinutes), NUM(abBSeconds),
        // Play list
        NUM(programMode), NUMS(programList), NUM(programIndex), NUM(programPlayRequest),
        // Poll
        NUM(tickPhase), NUM(shownState), TEXTS(statusTexts), TEXT(ledText),
        // Pointer
        NUM(dragging), NUM(dragNoOutline), NUM(dragWinLeft), NUM(dragWinTop), NUM(dragDownX), NUM(dragDownY),
        NUM(dragCurX), NUM(dragCurY), NUM(dragPrevX), NUM(dragPrevY), RECT_OF(dragRect), RECT_OF(ledRect),
        // Window and resources
        HANDLE(hInst), HANDLE(hMainWnd), HANDLE(hAccel), HANDLE(hSysMenu), HANDLE(hPopupMenu), HANDLE(hPopupSub),
        HANDLE(hPosBar), HANDLE(hTrackNumber), HANDLE(hTrackLength), HANDLE(hLedTime), HANDLE(hVolLeftBar),
        HANDLE(hVolRightBar), HANDLE(hInfoLine), HANDLE(hVolumeLabel), HANDLE(hTrackPosLabel),
        HANDLE(hLightBrush), HANDLE(hBlackBrush), HANDLE(hBackBrush), HANDLE(hDigitsBmp), HANDLE(hIconNormal),
        HANDLE(hIconPlay), HANDLE(hIconNormDown), HANDLE(hIconPlayDown), RECTS(panelRects), TEXTS(errorTexts),
        // Scratch
        MEMBER(drawItem, CtlType), MEMBER(drawItem, CtlID), MEMBER(drawItem, itemID), MEMBER(drawItem, itemAction),
        MEMBER(drawItem, itemState), MEMBER(drawItem, rcItem.left), MEMBER(drawItem, rcItem.top),
        MEMBER(drawItem, rcItem.right), MEMBER(drawItem, rcItem.bottom),
        {"auxCaps.szPname", 0, [](int) -> FieldValue { return text(state.auxCaps.szPname); }},
        // Files
        TEXT(iniPath), TEXT(titPath), TEXT(detPath),
    };
    return entries;
}

#undef NUM
#undef NUMS
#undef TEXT
#undef TEXTS
#undef HANDLE
#undef MEMBER
#undef POINTER
#undef RECTS
#undef RECT_OF

// Tells whether a name could be a field at all. The dot is accepted because a record's member such
// as "openParms.dwCallback" is one name in the table. An empty name fails.
bool identifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            return false;
    return true;
}

}  // namespace

// Splits the name into a base, an index and a table key, then searches for the key. For
// "trackInfo[2].trackText" the base is "trackInfo", the index 2 and the key
// "trackInfo[].trackText". If no key matches, a second pass looks for the base alone to give a
// more useful error.
std::optional<FieldRef> findField(std::string_view name, std::string& error) {
    // NAME, NAME[i] or NAME[i].member; the table's key writes the index as "[]".
    std::string key;
    std::string base;
    int index = 0;
    bool indexed = false;
    size_t open = name.find('[');
    if (open == std::string_view::npos) {
        key = std::string(name);
        base = key;
    } else {
        size_t close = name.find(']', open);
        // A missing closing bracket leaves the digits empty, which is reported in the same way as
        // "[]".
        std::string_view digits = close == std::string_view::npos ? std::string_view() : name.substr(open + 1, close - open - 1);
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // from_chars stops at the first character it cannot use and accepts a minus sign. The end
        // pointer therefore catches "[3x]", the sign test catches "[-1]", and the error code
        // catches a number too large for int.
        if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || index < 0) {
            error = "an index in brackets after " + std::string(name.substr(0, open));
            return std::nullopt;
        }
        base = std::string(name.substr(0, open));
        key = base + "[]" + std::string(name.substr(close + 1));
        indexed = true;
    }
    // Only the part before the bracket is checked here; whatever follows it must match a table key
    // exactly.
    if (!identifier(base)) {
        error = "a field of the player state";
        return std::nullopt;
    }
    for (const Entry& e : table()) {
        if (key != e.name) continue;
        // A key with "[]" matches array entries only, so the count is above 0 here and the message
        // can name count - 1 as the last index.
        if (indexed && (index >= e.count)) {
            error = "an index 0 to " + std::to_string(e.count - 1) + " for " + base;
            return std::nullopt;
        }
        return FieldRef{&e, index};
    }
    // A known name used with the wrong shape says what it takes.
    for (const Entry& e : table()) {
        std::string_view n = e.name;
        // For a scalar, find returns npos and substr then yields the whole name, so one comparison
        // serves both shapes.
        if (n.substr(0, n.find('[')) != base) continue;
        // Three wrong shapes are told apart: "curTrack[1]" has an index it should not have,
        // "trackInfo" lacks one, and "trackInfo[0]" lacks a member. The last is answered with
        // ".trackText", as the first trackInfo entry in the table.
        if (!e.count) error = base + " without an index";
        else if (!indexed) error = "an index in brackets after " + base;
        else error = "a member of " + base + "[...] such as " + std::string(n.substr(n.find(']') + 1));
        return std::nullopt;
    }
    error = "a field of the player state";
    return std::nullopt;
}

// Returns false and changes nothing for an entry without a writer. The value is narrowed to the
// member's type by that writer.
bool writeField(const FieldRef& ref, long long value) {
    const Entry* e = static_cast<const Entry*>(ref.entry);
    if (!e->write) return false;
    e->write(ref.index, value);
    return true;
}

FieldValue readField(const FieldRef& ref) {
    // The header keeps the entry as a void pointer so that Entry stays private to this source; it
    // is cast back here.
    const Entry* e = static_cast<const Entry*>(ref.entry);
    return e->read(ref.index);
}

}  // namespace korva::scenario
