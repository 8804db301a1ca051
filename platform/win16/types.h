// Basic Win16 types, handles and helper macros shared by every part of the layer.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>

#define FAR
#define NEAR
#define PASCAL
#define WINAPI
#define CALLBACK
#define _export
#ifndef NULL
#define NULL nullptr
#endif

typedef int BOOL;
#define TRUE 1
#define FALSE 0

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t UINT;  // 16 bits, as on the original platform
typedef uint16_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef DWORD COLORREF;

namespace korva {

// A 16-bit handle from the layer's handle table. Each kind is its own type so that a
// brush cannot be passed where a window is wanted; 0 (or NULL) is the null handle.
template <class Tag>
struct Handle {
    uint16_t value = 0;

    constexpr Handle() = default;
    constexpr Handle(std::nullptr_t) {}
    template <std::integral I>
    explicit constexpr Handle(I v) : value(static_cast<uint16_t>(v)) {}
    // Kinds of one family convert explicitly into each other, as a cast does on Win16.
    template <class Other>
    explicit constexpr Handle(Handle<Other> other) : value(other.value) {}

    explicit constexpr operator bool() const { return value != 0; }
    template <std::integral I>
    explicit constexpr operator I() const { return static_cast<I>(value); }
    friend constexpr bool operator==(Handle, Handle) = default;
};

struct GdiObjTag {};
// A GDI object kind converts implicitly to HGDIOBJ (SelectObject, DeleteObject).
template <class Tag>
struct GdiHandle : Handle<Tag> {
    using Handle<Tag>::Handle;
    constexpr GdiHandle() = default;
    constexpr GdiHandle(Handle<Tag> h) : Handle<Tag>(h) {}
    constexpr operator Handle<GdiObjTag>() const { return Handle<GdiObjTag>(this->value); }
};

}  // namespace korva

struct HWND_tag {};
struct HDC_tag {};
struct HBRUSH_tag {};
struct HPEN_tag {};
struct HBITMAP_tag {};
struct HFONT_tag {};
struct HICON_tag {};
struct HMENU_tag {};
struct HACCEL_tag {};
struct HINSTANCE_tag {};
struct HLOCAL_tag {};
struct HANDLE_tag {};

typedef korva::Handle<HWND_tag> HWND;
typedef korva::Handle<HDC_tag> HDC;
typedef korva::Handle<korva::GdiObjTag> HGDIOBJ;
typedef korva::GdiHandle<HBRUSH_tag> HBRUSH;
typedef korva::GdiHandle<HPEN_tag> HPEN;
typedef korva::GdiHandle<HBITMAP_tag> HBITMAP;
typedef korva::GdiHandle<HFONT_tag> HFONT;
typedef korva::Handle<HICON_tag> HICON;
typedef HICON HCURSOR;
typedef korva::Handle<HMENU_tag> HMENU;
typedef korva::Handle<HACCEL_tag> HACCEL;
typedef korva::Handle<HINSTANCE_tag> HINSTANCE;
typedef HINSTANCE HMODULE;
typedef korva::Handle<HLOCAL_tag> HLOCAL;
typedef korva::Handle<HANDLE_tag> HANDLE;

template <class Tag>
struct std::hash<korva::Handle<Tag>> {
    size_t operator()(korva::Handle<Tag> h) const noexcept { return h.value; }
};

struct POINT {
    int16_t x;
    int16_t y;
};
struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};
struct SIZE {
    int16_t cx;
    int16_t cy;
};
typedef RECT* LPRECT;
typedef POINT* LPPOINT;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);

// A procedure instance: on Win16 a far pointer that fits a LONG and is stored with
// SetWindowLong(GWL_WNDPROC). Here it is a 32-bit token for a registered function, so
// that the same casts keep working with 64-bit code pointers.
namespace korva {
uint32_t procToken(void (*fn)());
}
struct FARPROC {
    uint32_t token = 0;
    constexpr FARPROC() = default;
    constexpr FARPROC(std::nullptr_t) {}
    template <class R, class... A>
    FARPROC(R (*fn)(A...)) : token(korva::procToken(reinterpret_cast<void (*)()>(fn))) {}
    explicit constexpr FARPROC(LONG v) : token(static_cast<uint32_t>(v)) {}
    explicit constexpr operator LONG() const { return static_cast<LONG>(token); }
    explicit constexpr operator bool() const { return token != 0; }
    friend constexpr bool operator==(FARPROC, FARPROC) = default;
};

#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w) & 0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)(DWORD)MAKELONG(lo, hi))
#define MAKEPOINT(l) (POINT{(int16_t)LOWORD(l), (int16_t)HIWORD(l)})

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
