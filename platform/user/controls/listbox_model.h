// The data of a list box: its lines (sorted or in insertion order), the selected line and
// the first line shown. No drawing here; listbox.cpp handles messages and paints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva::user::controls {

struct ListItem {
    std::string text;
    uint32_t data = 0;
};

struct ListModel {
    bool sorted = false;
    std::vector<ListItem> items;
    int selection = -1;  // -1: none
    int top = 0;         // first line shown
};

// Each returns the index of the new line, or -1 (LB_ERR) when `index` lies past the end.
// `index` -1 appends. A sorted list places the line by a comparison without regard to
// case, after equal lines.
int addItem(ListModel& m, std::string text);
int insertItem(ListModel& m, int index, std::string text);
// The count left, or -1 for a bad index. The selection follows its line, or is dropped
// with it.
int deleteItem(ListModel& m, int index);
void clearItems(ListModel& m);
// -1 clears the selection; false for an index out of range (the selection is then none).
bool selectItem(ListModel& m, int index);
// The first line after `start` (wrapping round; -1 searches from the top) that begins with
// `prefix` without regard to case, or -1.
int findPrefix(const ListModel& m, int start, std::string_view prefix);

// Line the keyboard moves the selection to, for a virtual key, with `page` lines shown;
// -1 when the key does not move it.
int keyTarget(const ListModel& m, int vk, int page);

// The top line that keeps `index` in view with `visible` whole lines shown.
int topToShow(const ListModel& m, int index, int visible);
// Clamps the top line so that the last page is full when the list is long enough.
int clampTop(const ListModel& m, int top, int visible);

// Comparison of the sorted list: byte-wise after folding the cp1252 letters to capitals.
int compareNoCase(std::string_view a, std::string_view b);

}  // namespace korva::user::controls
