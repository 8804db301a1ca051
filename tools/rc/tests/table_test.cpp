// A script compiled by korva-rc, linked in, and looked up the way the layer does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/resources.h"
#include "platform/win16.h"

namespace {

using namespace korva::res;

// Reads a data file as raw bytes. The path starts at KORVA_SOURCE_DIR, or at the current directory
// when that is unset. A file that cannot be opened gives an empty vector and not an error, so a
// caller that compares contents should first make sure there are some.
std::vector<uint8_t> fileBytes(const std::string& name) {
    std::string dir = std::getenv("KORVA_SOURCE_DIR") ? std::getenv("KORVA_SOURCE_DIR") : ".";
    std::ifstream in(dir + "/tools/rc/tests/data/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ResourceTable, DialogTemplateCarriesEverythingTheScriptSays) {
    const DialogTemplate* d = findDialog("LUMITONE");
    ASSERT_NE(d, nullptr);
    // Names are matched without regard to case. Both spellings must lead to the same object, so
    // pointers are compared and not contents.
    EXPECT_EQ(findDialog("lumitone"), d);
    // The template keeps the name as the script spells it; case is ignored in the lookup alone.
    EXPECT_STREQ(d->name, "Lumitone");
    EXPECT_EQ(d->style, static_cast<uint32_t>(WS_POPUP | WS_SYSMENU | DS_SETFONT));
    EXPECT_EQ(d->x, 0);
    EXPECT_EQ(d->cx, 311);
    EXPECT_EQ(d->cy, 92);
    // An empty caption is stored as an empty string. The program template below shows the other
    // case: a class or font it does not have is a null pointer, so readers must test those two
    // before use.
    EXPECT_STREQ(d->caption, "");
    EXPECT_STREQ(d->className, "Lumitone");
    EXPECT_STREQ(d->fontName, "MS Sans Serif");
    EXPECT_EQ(d->pointSize, 8);
    ASSERT_EQ(d->items.size(), 3u);

    const DialogItem& button = d->items[0];
    EXPECT_STREQ(button.className, "BUTTON");
    EXPECT_STREQ(button.text, "1");
    EXPECT_EQ(button.id, 102);
    EXPECT_EQ(button.x, 60);
    EXPECT_EQ(button.y, 18);
    EXPECT_EQ(button.cx, 11);
    EXPECT_EQ(button.cy, 11);
    EXPECT_EQ(button.style, static_cast<uint32_t>(WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | WS_DISABLED |
                                                  BS_OWNERDRAW));
    EXPECT_STREQ(d->items[1].className, "SCROLLBAR");
    // The id has to be held unsigned or wider than 16 bits: a signed 16-bit field would compare
    // here as -1.
    EXPECT_EQ(d->items[2].id, 0xFFFF);
    EXPECT_EQ(d->items[2].style, static_cast<uint32_t>(WS_CHILD | WS_VISIBLE | SS_CENTER | 0x100));

    const DialogTemplate* program = findDialog("program");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->style, static_cast<uint32_t>(WS_POPUP | DS_ABSALIGN));
    EXPECT_EQ(program->x, 96);
    EXPECT_EQ(program->y, 56);
    EXPECT_STREQ(program->caption, "Play \"list\"\tone");
    EXPECT_EQ(program->className, nullptr);
    EXPECT_EQ(program->fontName, nullptr);
    EXPECT_TRUE(program->items.empty());
}

TEST(ResourceTable, MenuKeepsItsTree) {
    const MenuTemplate* m = findMenu("CDMENU");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->items.size(), 1u);
    const MenuItem& pop = m->items[0];
    EXPECT_EQ(pop.kind, MenuKind::Popup);
    EXPECT_STREQ(pop.text, "&pop");
    // A popup's children are reached through popupItems(), one level at a time. The fifth child is
    // itself a popup with a single item, which covers nesting.
    auto items = pop.popupItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_STREQ(items[1].text, "&Minimize\tAlt+m");
    EXPECT_EQ(items[1].id, 252);
    EXPECT_EQ(items[2].kind, MenuKind::Separator);
    EXPECT_TRUE(items[3].checked);
    EXPECT_FALSE(items[3].grayed);
    ASSERT_EQ(items[4].kind, MenuKind::Popup);
    ASSERT_EQ(items[4].popupItems().size(), 1u);
    const MenuItem& deep = items[4].popupItems()[0];
    EXPECT_EQ(deep.id, 300);
    EXPECT_TRUE(deep.grayed);
    EXPECT_TRUE(deep.disabled);
    // Asking an ordinary item for its children is allowed and gives an empty list.
    EXPECT_TRUE(items[0].popupItems().empty());
}

TEST(ResourceTable, AcceleratorsGiveKeysAndFlags) {
    const AccelTable* t = findAccelerators("acc_TABLE");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->entries.size(), 5u);
    const AccelEntry& m = t->entries[0];
    EXPECT_EQ(m.key, 'm');
    EXPECT_EQ(m.id, 252);
    EXPECT_TRUE(m.alt);
    // Without virtKey the key is a character code, so the 'm' above stays lower case, unlike the
    // virtual key 'X' below.
    EXPECT_FALSE(m.virtKey || m.shift || m.control);
    const AccelEntry& f1 = t->entries[2];
    EXPECT_EQ(f1.key, VK_F1);
    EXPECT_TRUE(f1.virtKey && f1.shift && f1.control);
    EXPECT_FALSE(f1.alt);
    EXPECT_EQ(t->entries[3].key, 'X');  // a virtual key given as a letter is its capital
    // A caret entry is stored as its control character: 'C' is 67, and 67 - 64 = 3.
    EXPECT_EQ(t->entries[4].key, 3);    // "^c"
}

TEST(ResourceTable, ImagesAreTheFilesBytes) {
    std::span<const uint8_t> digits = findBitmap("digits");
    std::vector<uint8_t> expected = fileBytes("tiny.bmp");
    ASSERT_FALSE(expected.empty());
    // A span has no equality operator, so the bytes are copied into a vector to be compared.
    EXPECT_EQ(std::vector<uint8_t>(digits.begin(), digits.end()), expected);
    // This bitmap is known by number. MAKEINTRESOURCE puts the 7 in the pointer itself, so the
    // lookup must not read it as text.
    EXPECT_EQ(findBitmap(MAKEINTRESOURCE(7)).size(), expected.size());
    std::span<const uint8_t> icon = findIcon("LUMITONE");
    EXPECT_EQ(std::vector<uint8_t>(icon.begin(), icon.end()), fileBytes("tiny.ico"));
    EXPECT_EQ(findCursor("hand").size(), fileBytes("tiny.cur").size());
}

TEST(ResourceTable, MissingNamesGiveNothing) {
    EXPECT_EQ(findDialog("AboutBox"), nullptr);
    // One letter short of a real name: a prefix is no match.
    EXPECT_EQ(findDialog("Lumiton"), nullptr);
    EXPECT_EQ(findDialog(nullptr), nullptr);
    // The number 7 belongs to a bitmap. Each kind of resource is searched by itself, so a dialog
    // lookup must miss it, as the menu and accelerator lookups below miss names of the other kind.
    EXPECT_EQ(findDialog(MAKEINTRESOURCE(7)), nullptr);
    EXPECT_EQ(findMenu("Acc_table"), nullptr);
    EXPECT_EQ(findAccelerators("cdmenu"), nullptr);
    EXPECT_TRUE(findBitmap("Lumitone").empty());  // an icon, not a bitmap
    EXPECT_TRUE(findIcon("DIGITS").empty());
    EXPECT_TRUE(findCursor(MAKEINTRESOURCE(8)).empty());
}

}  // namespace
