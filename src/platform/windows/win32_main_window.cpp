/*
 * Runs the main window. Its window procedure turns Win32 messages into window events and pushes
 * them onto the loop's shared queue rather than calling the shell, and it paints from a pixel
 * buffer that the caller keeps alive. create registers the class and passes the object as creation
 * data, so that WM_NCCREATE can store it in the window's user data, where window_proc finds it for
 * every later message. The object remembers what it last reported (modifiers, pointer position,
 * size) so that only changes are pushed. While the user moves or sizes the window, a timer and
 * WM_SIZE ask the loop to deliver events from inside the system's modal loop.
 */
#include "platform/windows/win32_main_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/windows/win32_error_text.h"
#include "platform/windows/win32_key_map.h"
#include "platform/windows/win32_wide_text.h"

namespace brindova::platform::win32 {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"BrindovaMainWindow";
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr COLORREF BACKGROUND = RGB(0x0F, 0x11, 0x17);
// Timer id used only during a move or size. It fires every 16 ms, about 62 times a second, so
// queued events keep flowing while the modal loop runs.
constexpr UINT_PTR SIZE_MOVE_TIMER = 1;
constexpr UINT SIZE_MOVE_TIMER_MS = 16;
// The reference DPI at which one logical point is one pixel; 144 DPI gives a scale factor of 144 /
// 96 = 1.5.
constexpr double BASE_DPI = 96.0;

LPCWSTR cursor_resource(CursorShape shape) {
    switch (shape) {
        case CursorShape::Arrow: return IDC_ARROW;
        case CursorShape::TextInput: return IDC_IBEAM;
        case CursorShape::ResizeAll: return IDC_SIZEALL;
        case CursorShape::ResizeNS: return IDC_SIZENS;
        case CursorShape::ResizeEW: return IDC_SIZEWE;
        case CursorShape::ResizeNESW: return IDC_SIZENESW;
        case CursorShape::ResizeNWSE: return IDC_SIZENWSE;
        case CursorShape::Hand: return IDC_HAND;
        case CursorShape::NotAllowed: return IDC_NO;
        case CursorShape::Hidden: return nullptr;
    }
    // Reached only for a value outside the listed shapes.
    return IDC_ARROW;
}

void show_cursor_shape(CursorShape shape) {
    LPCWSTR resource = cursor_resource(shape);
    // Hidden maps to a null resource, and SetCursor(nullptr) removes the cursor image.
    SetCursor(resource != nullptr ? LoadCursorW(nullptr, resource) : nullptr);
}

// A colour bitmap with straight alpha and an empty mask: the system takes
// the transparency from the alpha channel.
HICON make_icon(const IconRgba& icon) {
    // Four bytes per pixel: a 16×16 icon needs 1024 bytes, and a buffer of any other length is
    // refused.
    const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(icon.width);
    // A negative height makes the bitmap top-down, so the input's first row becomes the icon's top
    // row.
    header.bV5Height = -static_cast<LONG>(icon.height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                     nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (color == nullptr || bits == nullptr) {
        if (color != nullptr) DeleteObject(color);
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    // The input is in R, G, B, A byte order. The masks above put blue in the lowest byte, so each
    // pixel is stored as B, G, R, A.
    for (std::size_t i = 0; i < expected; i += 4) {
        out[i + 0] = icon.rgba[i + 2];
        out[i + 1] = icon.rgba[i + 1];
        out[i + 2] = icon.rgba[i + 0];
        out[i + 3] = icon.rgba[i + 3];
    }
    // A monochrome bitmap's rows are padded to 16 bits; all clear, since the
    // alpha channel decides.
    const std::vector<BYTE> clear_mask(std::size_t{(icon.width + 15) / 16 * 2} * icon.height, 0);
    // For a width of 20, each mask row takes (20 + 15) / 16 * 2 = 4 bytes, that is, two 16-bit
    // words.
    HBITMAP mask =
        CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, clear_mask.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    // CreateIconIndirect copies the bitmaps, so both are deleted here whether or not the icon was
    // made.
    HICON result = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(color);
    if (mask != nullptr) DeleteObject(mask);
    return result;
}

Status register_window_class(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hCursor = nullptr;  // set on WM_SETCURSOR from the shell's choice
    window_class.lpszClassName = WINDOW_CLASS;
    // Registering again for a second window fails with ERROR_CLASS_ALREADY_EXISTS, which is
    // treated as success.
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error(error_text(GetLastError()));
    }
    return ok_status();
}

// Rounds to the nearest pixel: 800 logical points at 144 DPI give 800 * 144 / 96 = 1200 pixels.
int scaled(double logical, UINT dpi) { return static_cast<int>(std::lround(logical * dpi / BASE_DPI)); }

// The outer size that gives the wanted client size at `dpi`.
SIZE outer_size(LogicalSize inner, UINT dpi) {
    RECT rect{0, 0, scaled(inner.width, dpi), scaled(inner.height, dpi)};
    // Grows the client rectangle by the frame and caption that WINDOW_STYLE adds at that DPI; the
    // FALSE means no menu bar.
    AdjustWindowRectExForDpi(&rect, WINDOW_STYLE, FALSE, 0, dpi);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

// [SECTION] creation

Win32MainWindow::Win32MainWindow(std::shared_ptr<LoopState> loop, WindowId id, const WindowAttributes& attributes)
    : loop_(std::move(loop)), id_(id), min_inner_size_(attributes.min_inner_size) {}

Result<std::shared_ptr<Win32MainWindow>> Win32MainWindow::create(std::shared_ptr<LoopState> loop,
                                                                 const WindowAttributes& attributes) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (Status registered = register_window_class(instance, window_proc); !registered) {
        return registered.error();
    }
    // Ids come from the loop's shared counter, so each window of one loop gets its own.
    const WindowId id = loop->next_window_id++;
    // The constructor is private, hence new. The raw pointer passed below as creation data is
    // stored by WM_NCCREATE before CreateWindowExW returns.
    std::shared_ptr<Win32MainWindow> window(new Win32MainWindow(std::move(loop), id, attributes));
    const std::wstring title = to_utf16(attributes.title);
    // First sized at the system DPI, since the monitor the window lands on is only known once it
    // exists.
    const SIZE initial = outer_size(attributes.inner_size, GetDpiForSystem());
    HWND handle = CreateWindowExW(0, WINDOW_CLASS, title.c_str(), WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  initial.cx, initial.cy, nullptr, nullptr, instance, window.get());
    if (handle == nullptr) return make_error(error_text(GetLastError()));

    // The monitor the window landed on may have another scale than the
    // primary one; the restored size is in logical points of the window's own.
    const SIZE exact = outer_size(attributes.inner_size, GetDpiForWindow(handle));
    if (exact.cx != initial.cx || exact.cy != initial.cy) {
        SetWindowPos(handle, nullptr, 0, 0, exact.cx, exact.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (attributes.icon) {
        window->icon_ = make_icon(*attributes.icon);
        if (window->icon_ != nullptr) {
            SendMessageW(handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->icon_));
            SendMessageW(handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window->icon_));
        }
    }
    ShowWindow(handle, attributes.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(handle);
    // Set after showing, so that later WM_SIZE messages push Resized only when the size differs
    // from this one.
    window->reported_size_ = window->inner_size();
    return window;
}

Win32MainWindow::~Win32MainWindow() {
    if (window_ != nullptr) {
        // Cleared first so that messages sent during DestroyWindow go to DefWindowProcW instead of
        // this object, which is being destroyed.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (icon_ != nullptr) DestroyIcon(icon_);
}

// [SECTION] window operations

PhysicalSize Win32MainWindow::inner_size() const {
    RECT rect{};
    // A failed query yields a zero size.
    if (!GetClientRect(window_, &rect)) return PhysicalSize{};
    return PhysicalSize{static_cast<std::uint32_t>(std::max<LONG>(rect.right - rect.left, 0)),
                        static_cast<std::uint32_t>(std::max<LONG>(rect.bottom - rect.top, 0))};
}

UINT Win32MainWindow::dpi() const {
    const UINT value = GetDpiForWindow(window_);
    // GetDpiForWindow gives 0 on failure; 96 is then used, one pixel per point.
    return value != 0 ? value : USER_DEFAULT_SCREEN_DPI;
}

double Win32MainWindow::scale_factor() const { return dpi() / BASE_DPI; }

void Win32MainWindow::request_redraw() { loop_->queued.request_redraw(id_); }

void Win32MainWindow::set_title(std::string_view title) {
    SetWindowTextW(window_, to_utf16(title).c_str());
}

// Windows lets a process take the foreground only right after input of its
// own; an injected press and release of the left Alt key counts as such.
void Win32MainWindow::focus_window() {
    if (!IsWindowVisible(window_) || IsIconic(window_) || GetForegroundWindow() == window_) return;
    INPUT inputs[2]{};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = VK_LMENU;
    // The scan code matches the simulated key, so the injected press reads like a real Alt press.
    inputs[0].ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_MENU, MAPVK_VK_TO_VSC));
    inputs[0].ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
    SetForegroundWindow(window_);
}

void Win32MainWindow::set_cursor(CursorShape shape) {
    // Only a change is applied. The cursor is set at once only when the pointer is over this
    // window; otherwise WM_SETCURSOR applies cursor_ when the pointer enters.
    if (cursor_ == shape) return;
    cursor_ = shape;
    POINT point{};
    if (GetCursorPos(&point) && WindowFromPoint(point) == window_) show_cursor_shape(shape);
}

std::optional<std::string> Win32MainWindow::clipboard_text() {
    if (!OpenClipboard(window_)) return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The text need not end within its block, so the length is bounded by the block's size
            // in characters.
            const std::size_t limit = GlobalSize(data) / sizeof(wchar_t);
            std::size_t length = 0;
            while (length < limit && characters[length] != L'\0') ++length;
            text = to_utf8(std::wstring_view(characters, length));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void Win32MainWindow::set_clipboard_text(std::string_view text) {
    const std::wstring wide = to_utf16(text);
    // Includes the terminating NUL: "ab" takes 3 * 2 = 6 bytes.
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (data == nullptr) return;
    if (void* target = GlobalLock(data)) {
        std::memcpy(target, wide.c_str(), bytes);
        GlobalUnlock(data);
    }
    if (!OpenClipboard(window_)) {
        GlobalFree(data);
        return;
    }
    EmptyClipboard();
    // On success the clipboard owns the memory; only on failure is it freed here.
    if (SetClipboardData(CF_UNICODETEXT, data) == nullptr) GlobalFree(data);
    CloseClipboard();
}

void Win32MainWindow::add_move_listener(const void* owner, std::function<void()> listener) {
    move_listeners_.emplace_back(owner, std::move(listener));
}

void Win32MainWindow::remove_move_listener(const void* owner) {
    // Removes every listener added with this owner.
    std::erase_if(move_listeners_, [owner](const auto& entry) { return entry.first == owner; });
}

void Win32MainWindow::push(WindowEvent event) { loop_->queued.push(id_, std::move(event)); }

// [SECTION] presentation

void Win32MainWindow::show_pixels(std::span<const std::uint32_t> pixels, PhysicalSize size,
                                  std::span<const PixelRect> damaged) {
    // Refuses an empty size or a buffer shorter than width × height; the pixels shown before stay
    // in place.
    if (size.width == 0 || size.height == 0 || pixels.size() < std::size_t{size.width} * size.height) return;
    // After a size change the damage may not cover the new picture, so all of it is copied.
    const bool resized = !(shown_size_ == size);
    shown_ = pixels;
    shown_size_ = size;
    HDC dc = GetDC(window_);
    if (dc == nullptr) return;
    const RECT everything{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
    if (damaged.empty() || resized) {
        blit(dc, everything);
    } else {
        for (const PixelRect& rect : damaged) {
            const RECT wanted{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
            RECT part{};
            // Damage is clipped to the picture, and a rectangle wholly outside it is skipped.
            if (IntersectRect(&part, &wanted, &everything)) blit(dc, part);
        }
    }
    ReleaseDC(window_, dc);
}

void Win32MainWindow::forget_pixels() {
    shown_ = {};
    shown_size_ = PhysicalSize{};
}

// Copies a part of the shown pixels to the window. The bitmap handed to GDI
// starts at the part's first row and is exactly as tall as the part, so the
// source rectangle never depends on GDI's row order.
void Win32MainWindow::blit(HDC dc, const RECT& part) const {
    const LONG rows = part.bottom - part.top;
    const LONG columns = part.right - part.left;
    if (rows <= 0 || columns <= 0 || shown_.empty()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(shown_size_.width);
    // A negative height makes the rows top-down, so the bitmap's row 0 is first_row.
    info.bmiHeader.biHeight = -rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // For a part starting at row 10 of an 800-pixel-wide picture, the bitmap starts 8000 pixels
    // into the buffer.
    const std::uint32_t* first_row = shown_.data() + static_cast<std::size_t>(part.top) * shown_size_.width;
    // Destination and source share column part.left, and source row 0 is the part's top row; all
    // rows are copied in one scan.
    SetDIBitsToDevice(dc, part.left, part.top, static_cast<DWORD>(columns), static_cast<DWORD>(rows), part.left, 0,
                      0, static_cast<UINT>(rows), first_row, &info, DIB_RGB_COLORS);
}

// Repaints from the pixels shown last; what they do not cover gets the
// background colour.
void Win32MainWindow::paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    if (dc == nullptr) return;
    // The pixels cover only shown_size_. A larger client area, or no pixels at all, leaves an area
    // for the background fill.
    const RECT shown{0, 0, static_cast<LONG>(shown_size_.width), static_cast<LONG>(shown_size_.height)};
    RECT covered{};
    if (IntersectRect(&covered, &paint.rcPaint, &shown)) blit(dc, covered);
    HRGN rest = CreateRectRgnIndirect(&paint.rcPaint);
    HRGN picture = CreateRectRgnIndirect(&covered);
    // Fills the painted area minus the picture; when the picture covers all of it, the difference
    // is empty and nothing is filled.
    if (rest != nullptr && picture != nullptr && CombineRgn(rest, rest, picture, RGN_DIFF) != NULLREGION) {
        HBRUSH brush = CreateSolidBrush(BACKGROUND);
        FillRgn(dc, rest, brush);
        DeleteObject(brush);
    }
    if (rest != nullptr) DeleteObject(rest);
    if (picture != nullptr) DeleteObject(picture);
    EndPaint(window_, &paint);
}

// [SECTION] input

void Win32MainWindow::report_modifiers() {
    const Modifiers now = current_modifiers();
    if (now == modifiers_) return;
    modifiers_ = now;
    push(ModifiersChanged{now});
}

void Win32MainWindow::report_pointer(double x, double y) {
    const std::pair<double, double> position{x, y};
    if (last_pointer_ == position) return;
    last_pointer_ = position;
    push(CursorMoved{x, y});
}

void Win32MainWindow::handle_key(UINT message, WPARAM wparam, LPARAM lparam) {
    report_modifiers();
    const bool pressed = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    KeyboardInput input;
    input.key = key_from_virtual_key(wparam, (lparam & (1L << 24)) != 0);
    input.state = pressed ? KeyState::Pressed : KeyState::Released;
    // Bit 30 holds the key's previous state, set when the key was already down, so a pressed key
    // with it set is an auto-repeat.
    input.repeat = pressed && (lparam & (1L << 30)) != 0;
    if (pressed) {
        // TranslateMessage has already posted the characters of this key;
        // they belong to this event.
        std::wstring characters;
        MSG next;
        // Only this window's character messages are taken. Each one already waiting joins this key
        // event, so handle_character never sees them.
        while (PeekMessageW(&next, window_, WM_CHAR, WM_CHAR, PM_REMOVE) ||
               PeekMessageW(&next, window_, WM_SYSCHAR, WM_SYSCHAR, PM_REMOVE)) {
            characters.push_back(static_cast<wchar_t>(next.wParam));
        }
        input.text = printable_text(characters);
        // With Control held a key gives a control character or nothing; the
        // shortcuts want the key's own character instead (Control+G is "g").
        if (input.text.empty() && modifiers_.control()) {
            // Bits 16 to 24 of lParam are the 8-bit scan code plus the extended bit, which tells
            // the keypad keys from the main ones.
            input.text = text_without_control(wparam, (static_cast<UINT>(lparam) >> 16) & 0x1FF);
        }
    }
    push(std::move(input));
}

void Win32MainWindow::handle_button(MouseButton button, bool pressed, LPARAM lparam) {
    report_modifiers();
    report_pointer(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
    if (pressed) {
        // Capture is taken on the first held button and released after the last, so a drag that
        // ends outside the window still reports its release.
        if (buttons_held_++ == 0) SetCapture(window_);
    } else if (buttons_held_ > 0 && --buttons_held_ == 0) {
        ReleaseCapture();
    }
    push(MouseInput{button, pressed});
}

// A character without a key of its own, as an input method sends them. A
// character outside the basic plane comes as two halves.
void Win32MainWindow::handle_character(wchar_t character) {
    std::wstring characters;
    if (IS_HIGH_SURROGATE(character)) {
        // The high half waits for its low half; a second high half replaces the first.
        pending_high_surrogate_ = character;
        return;
    }
    if (IS_LOW_SURROGATE(character)) {
        // A low half with no high half before it is dropped.
        if (pending_high_surrogate_ == 0) return;
        characters.push_back(pending_high_surrogate_);
    }
    pending_high_surrogate_ = 0;
    characters.push_back(character);
    std::string text = printable_text(characters);
    if (text.empty()) return;
    KeyboardInput input;
    input.text = std::move(text);
    push(std::move(input));
}

void Win32MainWindow::report_size() {
    const PhysicalSize size = inner_size();
    if (size == reported_size_) return;
    reported_size_ = size;
    push(Resized{size});
}

// [SECTION] messages

LRESULT CALLBACK Win32MainWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    // WM_NCCREATE is the first message to carry the creation data. Messages before it, such as
    // WM_GETMINMAXINFO, find no object and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32MainWindow*>(create->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    // No exception may leave a noexcept window procedure; a handler that throws falls back to
    // default processing.
    try {
        return self->handle_message(message, wparam, lparam);
    } catch (...) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT Win32MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CLOSE:
            // The shell decides; the window stays until it is released.
            push(CloseRequested{});
            // Not passing the message to DefWindowProcW keeps the window from being destroyed
            // here.
            return 0;
        case WM_ERASEBKGND:
            // Erasing is skipped, because paint fills the whole update area itself.
            return 1;
        case WM_PAINT:
            paint();
            // A system repaint also asks the shell for a fresh frame.
            request_redraw();
            return 0;
        case WM_SIZE:
            report_size();
            // During a drag resize the loop's own turn does not come, so events are delivered from
            // here.
            if (in_size_move_) loop_->deliver_from_modal_loop();
            return 0;
        case WM_ENTERSIZEMOVE:
            in_size_move_ = true;
            SetTimer(window_, SIZE_MOVE_TIMER, SIZE_MOVE_TIMER_MS, nullptr);
            return 0;
        case WM_EXITSIZEMOVE:
            in_size_move_ = false;
            KillTimer(window_, SIZE_MOVE_TIMER);
            return 0;
        case WM_TIMER:
            if (wparam == SIZE_MOVE_TIMER) {
                loop_->deliver_from_modal_loop();
                return 0;
            }
            break;
        case WM_DPICHANGED: {
            // The high word of wParam is the new DPI: 120 gives a scale factor of 1.25.
            push(ScaleFactorChanged{HIWORD(wparam) / BASE_DPI});
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            // Takes the rectangle that the system suggests for the new DPI.
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            // The minimum client size, in logical points, becomes an outer size at the window's
            // current DPI.
            const SIZE minimum = outer_size(min_inner_size_, dpi());
            info->ptMinTrackSize.x = minimum.cx;
            info->ptMinTrackSize.y = minimum.cy;
            return 0;
        }
        case WM_SETFOCUS:
            report_modifiers();
            push(Focused{true});
            return 0;
        case WM_KILLFOCUS:
            // Key releases made while another window has focus never arrive here, so the held
            // modifiers are reported as released.
            if (!(modifiers_ == Modifiers{})) {
                modifiers_ = Modifiers{};
                push(ModifiersChanged{modifiers_});
            }
            push(Focused{false});
            return 0;
        case WM_SYSKEYDOWN:
            handle_key(message, wparam, lparam);
            // Alt+F4 still closes; the menu-bar behaviour of Alt (and of F10)
            // is left out, since the window has no menu and it would swallow
            // the keys that follow.
            if (wparam == VK_F4) break;
            return 0;
        case WM_SYSKEYUP:
            handle_key(message, wparam, lparam);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
            handle_key(message, wparam, lparam);
            return 0;
        case WM_CHAR:
            // Characters are normally taken with their key (handle_key).
            handle_character(static_cast<wchar_t>(wparam));
            return 0;
        case WM_SYSCHAR:
            // Not passed on to default processing.
            return 0;
        case WM_MOVE:
            // Listeners are called in the order they were added.
            for (const auto& [owner, listener] : move_listeners_) listener();
            return 0;
        case WM_LBUTTONDOWN: handle_button(MouseButton::Left, true, lparam); return 0;
        case WM_LBUTTONUP: handle_button(MouseButton::Left, false, lparam); return 0;
        case WM_RBUTTONDOWN: handle_button(MouseButton::Right, true, lparam); return 0;
        case WM_RBUTTONUP: handle_button(MouseButton::Right, false, lparam); return 0;
        case WM_MBUTTONDOWN: handle_button(MouseButton::Middle, true, lparam); return 0;
        case WM_MBUTTONUP: handle_button(MouseButton::Middle, false, lparam); return 0;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
            handle_button(GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? MouseButton::Back : MouseButton::Forward,
                          message == WM_XBUTTONDOWN, lparam);
            // The X-button messages expect TRUE when handled.
            return TRUE;
        case WM_CAPTURECHANGED:
            // Losing capture to another window ends every hold, so the count restarts at zero.
            buttons_held_ = 0;
            return 0;
        case WM_MOUSEMOVE:
            // TrackMouseEvent arms a single WM_MOUSELEAVE, so it is armed again after each leave.
            if (!tracking_leave_) {
                TRACKMOUSEEVENT track{};
                track.cbSize = sizeof track;
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = window_;
                tracking_leave_ = TrackMouseEvent(&track) != FALSE;
            }
            report_pointer(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
            return 0;
        case WM_MOUSELEAVE:
            tracking_leave_ = false;
            // Forgetting the position makes the next move inside the window be reported, even at
            // the same point.
            last_pointer_.reset();
            push(CursorLeft{});
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL: {
            report_modifiers();
            // WHEEL_DELTA (120) is one notch: a delta of 240 gives 2 steps, and finer wheels give
            // fractions.
            const float steps = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA;
            MouseWheel wheel;
            // Windows counts a horizontal turn to the right as positive; the
            // event counts left as positive, like scrolling up.
            if (message == WM_MOUSEWHEEL) wheel.delta_y = steps;
            else wheel.delta_x = -steps;
            push(wheel);
            return 0;
        }
        case WM_SETCURSOR:
            // Applies only in this window's client area; the borders fall through to
            // DefWindowProcW.
            if (LOWORD(lparam) == HTCLIENT && reinterpret_cast<HWND>(wparam) == window_) {
                show_cursor_shape(cursor_);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace brindova::platform::win32
