// Pens, brushes, bitmaps and fonts behind their handles, and the stock objects.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/kernel/handles.h"
#include "platform/win16/gdi.h"

namespace korva::gdi {

struct FontInstance;

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush {
    int style = BS_SOLID;
    COLORREF color = 0;
    std::shared_ptr<const Bitmap> pattern;  // BS_PATTERN: a private copy of the bitmap
};

enum class ObjKind { pen, brush, bitmap, font };

struct GdiObject {
    ObjKind kind = ObjKind::pen;
    bool stock = false;  // never deleted
    Pen pen;
    Brush brush;
    std::shared_ptr<Bitmap> bitmap;
    uint16_t selectedIn = 0;  // bitmap: the memory DC it is selected into
    LOGFONT logFont{};
    std::shared_ptr<const FontInstance> font;
};

HandleTable<GdiObject>& objects();
// The object if `handle` names one of that kind.
GdiObject* objectOf(uint16_t handle, ObjKind kind);
// What a new DC starts with.
uint16_t stockObject(int index);
uint16_t defaultBitmap();  // the 1 x 1 monochrome bitmap of a new memory DC

}  // namespace korva::gdi
