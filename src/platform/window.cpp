// The window part of the platform layer: one SDL window, a message queue that
// turns SDL events into Windows-style messages, message boxes, cursor and
// clipboard.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace plat {

namespace {

// The record behind a WindowHandle. destroyWindow only marks it; stopWindowSystem frees it
// together with its SDL window, so a handle stays usable until then.
struct Window {
  SDL_Window* sdl = nullptr;
  WindowProcedure procedure = nullptr;
  bool destroyed = false;
};

// At most one window exists. destroyWindow leaves this set and createWindow refuses while it is,
// so another window needs the window system stopped and started again.
Window* gWindow = nullptr;
// One first-in, first-out queue for translated SDL events and posted messages. Entries point to
// the window, so it has to be emptied when the window is deleted.
std::deque<Message> gQueue;
bool gStarted = false;

// PC set-1 scan code of each SDL scan code: low byte the code, 0x100 the
// extended-key flag; 0 for keys the PC keyboard does not have.
int set1Code(SDL_Scancode sc) {
  static const struct {
    SDL_Scancode sdl;
    int code;
  } kTable[] = {
      {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_D, 0x20},
      {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
      {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
      {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
      {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_T, 0x14},
      {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_X, 0x2D},
      {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
      {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
      {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_MINUS, 0x0C},
      {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
      {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_SEMICOLON, 0x27},
      {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_COMMA, 0x33},
      {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
      {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
      {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_PRINTSCREEN, 0x137}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_PAUSE, 0x45},
      {SDL_SCANCODE_INSERT, 0x152}, {SDL_SCANCODE_HOME, 0x147}, {SDL_SCANCODE_PAGEUP, 0x149},
      {SDL_SCANCODE_DELETE, 0x153}, {SDL_SCANCODE_END, 0x14F}, {SDL_SCANCODE_PAGEDOWN, 0x151},
      {SDL_SCANCODE_RIGHT, 0x14D}, {SDL_SCANCODE_LEFT, 0x14B}, {SDL_SCANCODE_DOWN, 0x150},
      {SDL_SCANCODE_UP, 0x148}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x145}, {SDL_SCANCODE_KP_DIVIDE, 0x135},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_PLUS, 0x4E},
      {SDL_SCANCODE_KP_ENTER, 0x11C}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
      {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
      {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
      {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_APPLICATION, 0x15D},
      {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_LGUI, 0x15B}, {SDL_SCANCODE_RCTRL, 0x11D}, {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_RALT, 0x138}, {SDL_SCANCODE_RGUI, 0x15C},
  };
  // Static storage starts at zero, so keys absent from the table read as 0. The first call fills
  // the map; later lookups are a single index.
  static int map[SDL_NUM_SCANCODES];
  static bool built = false;
  if (!built) {
    for (const auto& e : kTable) map[e.sdl] = e.code;
    built = true;
  }
  return sc >= 0 && sc < SDL_NUM_SCANCODES ? map[sc] : 0;
}

// Used for translated input, which is dropped when there is no window to receive it; postMessage
// has no such test.
void push(uint32_t message, uintptr_t first, intptr_t second) {
  if (!gWindow) return;
  gQueue.push_back(Message{gWindow, message, first, second});
}

// x goes in the low 16 bits and y in the next 16: (-1, 2) gives 0x0002FFFF. A reader must
// sign-extend each half to get negative positions back.
intptr_t packPoint(int x, int y) { return intptr_t((uint32_t(y & 0xFFFF) << 16) | uint32_t(x & 0xFFFF)); }

// The bits are those of Windows' MK_LBUTTON, MK_RBUTTON and MK_MBUTTON; left and middle together
// give 0x11.
uintptr_t mouseKeyFlags(uint32_t buttons) {
  uintptr_t f = 0;
  if (buttons & SDL_BUTTON_LMASK) f |= 0x01;
  if (buttons & SDL_BUTTON_RMASK) f |= 0x02;
  if (buttons & SDL_BUTTON_MMASK) f |= 0x10;
  return f;
}

void translateKey(const SDL_KeyboardEvent& e) {
  int code = set1Code(e.keysym.scancode);
  if (!code) return;
  const bool down = e.type == SDL_KEYDOWN;
  const Uint16 mod = e.keysym.mod;
  // When Alt itself is released the modifier state may no longer include it, so the key is tested
  // too and its release stays a system key message.
  const bool alt = (mod & KMOD_ALT) || e.keysym.scancode == SDL_SCANCODE_LALT ||
                   e.keysym.scancode == SDL_SCANCODE_RALT;
  const bool ctrl = mod & KMOD_CTRL;
  // Key messages carry the repeat count in bits 0-15, the scan code in
  // 16-23, the extended flag in 24, the Alt context in 29, the previous
  // state in 30 and the transition in 31.
  uint64_t lp = 1u | (uint64_t(code & 0xFF) << 16);
  if (code & 0x100) lp |= 1ull << 24;
  if (alt) lp |= 1ull << 29;
  if (!down || e.repeat) lp |= 1ull << 30;
  if (!down) lp |= 1ull << 31;
  // Alt makes a system key unless Ctrl is held as well; F10 is one with or without Alt.
  const bool sys = (alt && !ctrl) || e.keysym.scancode == SDL_SCANCODE_F10;
  uint32_t msg = down ? (sys ? kMsgSysKeyDown : kMsgKeyDown) : (sys ? kMsgSysKeyUp : kMsgKeyUp);
  // The first value is SDL's key code, not a Windows virtual key. For the right arrow (0x14D)
  // without Alt, the second is 0x014D0001 on the first press and 0xC14D0001 on release.
  push(msg, uintptr_t(e.keysym.sym), intptr_t(lp));

  if (!down) return;
  // Keys that produce control characters (no text-input event comes for them).
  int ch = 0;
  switch (e.keysym.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: ch = 13; break;
    case SDL_SCANCODE_ESCAPE: ch = 27; break;
    case SDL_SCANCODE_BACKSPACE: ch = 8; break;
    case SDL_SCANCODE_TAB: ch = 9; break;
    default:
      // Goes by key position: C is two after A, so Ctrl+C gives 1 + 2 = 3. With Alt also held, no
      // control character is made.
      if (ctrl && !alt && e.keysym.scancode >= SDL_SCANCODE_A && e.keysym.scancode <= SDL_SCANCODE_Z)
        ch = 1 + (e.keysym.scancode - SDL_SCANCODE_A);
  }
  if (ch) push(kMsgChar, uintptr_t(ch), intptr_t(lp));
}

// Decodes UTF-8 by hand: C3 A9 gives (3 << 6) | 0x29 = 0xE9, queued as character 233. Code points
// of 256 and above are dropped.
void translateText(const char* utf8) {
  // Characters the 8-bit character set can hold become one message each.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    uint32_t cp;
    int len;
    if (*p < 0x80) {
      cp = *p;
      len = 1;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F;
      len = 2;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F;
      len = 3;
    } else {
      cp = *p & 0x07;
      len = 4;
    }
    int i = 1;
    // Stops at the first byte that is not a continuation byte, the terminator included, so a
    // cut-off sequence cannot run past the end of the text. It leaves i short of len, and the
    // character is skipped.
    for (; i < len && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    p += i;
    if (i == len && cp > 0 && cp < 256) push(kMsgChar, uintptr_t(cp), 1);
  }
}

// Moves everything SDL has waiting into the queue. Without a window it returns before polling, so
// requests and events stay pending.
void translateEvents() {
  if (!gWindow) return;
  if (takeCloseRequest()) push(kMsgClose, 0, 0);
  if (takeRaiseRequest()) raiseWindow(gWindow);
  if (!gStarted) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      // SDL can send SDL_QUIT as well when its last window is closed, so one click may queue
      // kMsgClose twice. If the first destroys the window, dispatchMessage ignores the second.
      case SDL_QUIT: push(kMsgClose, 0, 0); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: push(kMsgClose, 0, 0); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: push(kMsgActivateApp, 1, 0); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: push(kMsgActivateApp, 0, 0); break;
          case SDL_WINDOWEVENT_EXPOSED: push(kMsgPaint, 0, 0); break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: translateKey(e.key); break;
      case SDL_TEXTINPUT: translateText(e.text.text); break;
      case SDL_MOUSEMOTION:
        push(kMsgMouseMove, mouseKeyFlags(e.motion.state), packPoint(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        uint32_t msg = 0;
        if (e.button.button == SDL_BUTTON_LEFT) msg = down ? kMsgLButtonDown : kMsgLButtonUp;
        if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? kMsgRButtonDown : kMsgRButtonUp;
        if (e.button.button == SDL_BUTTON_MIDDLE) msg = down ? kMsgMButtonDown : kMsgMButtonUp;
        // Other buttons leave msg at 0 and are not queued. A button event does not carry the set
        // of held buttons, so that is asked of SDL; the position is the event's own.
        if (msg) push(msg, mouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)), packPoint(e.button.x, e.button.y));
        break;
      }
      default: break;
    }
  }
}

bool headlessDriverName(const char* name) {
  return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

}  // namespace

bool startWindowSystem() {
  if (gStarted) return true;
  // Otherwise SDL turns SIGINT and SIGTERM into SDL_QUIT, which would arrive here as kMsgClose.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A window surface is how the game shows what it drew in software; SDL
  // would otherwise make it an OpenGL texture behind a renderer of its own,
  // a whole GL context for a picture copied in memory. The OpenGL driver
  // draws through its own context and does not use one.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
    gStarted = true;
  } else if (!std::getenv("SDL_VIDEODRIVER")) {
    // No display: fall back to the drivers that need none.
    for (const char* driver : {"offscreen", "dummy"}) {
      // Tried only when SDL_VIDEODRIVER is unset: if a driver named there fails, the start fails
      // instead of quietly using another. The hint must precede the init call that reads it.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
        gStarted = true;
        break;
      }
    }
  }
  // translateText depends on text-input events, which SDL sends only while text input is on.
  if (gStarted) SDL_StartTextInput();
  return gStarted;
}

void stopWindowSystem() {
  if (!gStarted) return;
  // The window has to go before the video subsystem it belongs to. The procedure gets no destroy
  // message here, and queued messages are lost, a quit message included.
  if (gWindow && gWindow->sdl) SDL_DestroyWindow(gWindow->sdl);
  delete gWindow;
  gWindow = nullptr;
  gQueue.clear();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  gStarted = false;
}

bool hasRealDisplay() {
  if (const char* mode = std::getenv("DUNECREST_MESSAGES"); mode && std::strcmp(mode, "stderr") == 0)
    return false;
  // Once started, the driver in use decides, since the start may have fallen back to one without a
  // display. Before that, only the environment can tell.
  if (gStarted) return !headlessDriverName(SDL_GetCurrentVideoDriver());
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (headlessDriverName(forced)) return false;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

WindowHandle createWindow(const char* caption, WindowProcedure procedure) {
  if (!gStarted || gWindow) return nullptr;
  SDL_Window* w = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   640, 480, SDL_WINDOW_SHOWN);
  if (!w) return nullptr;
  gWindow = new Window;
  gWindow->sdl = w;
  gWindow->procedure = procedure;
  return gWindow;
}

void destroyWindow(WindowHandle window) {
  Window* w = static_cast<Window*>(window);
  if (!w || w != gWindow || w->destroyed) return;
  // The procedure runs before the mark is set, so raiseWindow and presentBlankFrame still work
  // while it handles kMsgDestroy. Afterwards dispatchMessage answers 0 for anything still queued
  // for the window.
  if (w->procedure) w->procedure(w, kMsgDestroy, 0, 0);
  w->destroyed = true;
  // The SDL window stays until the window system stops, so that code still
  // drawing after the destroy message has somewhere to draw; it is hidden.
  if (w->sdl) SDL_HideWindow(w->sdl);
}

void raiseWindow(WindowHandle window) {
  Window* w = static_cast<Window*>(window);
  if (!w || !w->sdl || w->destroyed) return;
  SDL_RestoreWindow(w->sdl);
  SDL_RaiseWindow(w->sdl);
}

void setWindowSize(WindowHandle window, int width, int height, bool fullscreen) {
  Window* w = static_cast<Window*>(window);
  if (!w || !w->sdl) return;
  SDL_SetWindowFullscreen(w->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
  SDL_SetWindowSize(w->sdl, width, height);
}

void* sdlWindow(WindowHandle window) {
  Window* w = static_cast<Window*>(window);
  return w ? w->sdl : nullptr;
}

void presentBlankFrame(WindowHandle window) {
  Window* w = static_cast<Window*>(window);
  if (!w || !w->sdl || w->destroyed) return;
  // The surface belongs to SDL and must not be freed. Resizing the window invalidates it, so it is
  // fetched anew for each frame.
  SDL_Surface* s = SDL_GetWindowSurface(w->sdl);
  if (!s) return;
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  SDL_UpdateWindowSurface(w->sdl);
}

// Does not wait: false means nothing is pending. SDL is polled only when the queue is empty, so
// messages already queued come out before newer input.
bool peekMessage(Message& out) {
  if (gQueue.empty()) translateEvents();
  if (gQueue.empty()) return false;
  out = gQueue.front();
  gQueue.pop_front();
  return true;
}

void postMessage(WindowHandle window, uint32_t message, uintptr_t first, intptr_t second) {
  gQueue.push_back(Message{window, message, first, second});
}

// Goes behind what is already queued, so earlier messages are still delivered. A negative code is
// widened to uintptr_t; converting it back to int restores it.
void postQuitMessage(int code) { gQueue.push_back(Message{nullptr, kMsgQuit, uintptr_t(code), 0}); }

intptr_t dispatchMessage(const Message& msg) {
  if (msg.message == kMsgQuit) return 0;
  Window* w = static_cast<Window*>(msg.window);
  // The handle is compared before it is used, so one that is not the current window is passed on
  // without being read.
  if (w && w == gWindow) {
    if (w->destroyed) return 0;
    if (w->procedure) return w->procedure(w, msg.message, msg.first, msg.second);
  }
  return defaultWindowProcedure(msg.window, msg.message, msg.first, msg.second);
}

intptr_t defaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t /*first*/,
                                intptr_t second) {
  switch (message) {
    case kMsgClose: destroyWindow(window); return 0;
    // F4 has scan code 0x3E, so the first press of Alt+F4 arrives as 0x203E0001. The close is
    // posted rather than carried out, so the window's own procedure sees kMsgClose first and can
    // decline it.
    case kMsgSysKeyDown:
      // Alt+F4 asks the window to close, as the shell does.
      if (((second >> 16) & 0xFF) == 0x3E && (second & (1ll << 29))) postMessage(window, kMsgClose, 0, 0);
      return 0;
    default: return 0;
  }
}

// Searches set1Code in reverse, with the same 0x100 flag: 0x1C is Return, 0x11C the keypad's
// Enter. Where two keys share a code the lower SDL scan code wins, so 0x2B names the backslash
// key.
std::string keyName(int scanCode) {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (set1Code(SDL_Scancode(sc)) == scanCode) {
      const char* name = SDL_GetScancodeName(SDL_Scancode(sc));
      if (name && *name) return name;
    }
  }
  return std::string();
}

bool capsLockOn() { return (SDL_GetModState() & KMOD_CAPS) != 0; }
bool numLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

int messageBox(const char* text, const char* title, int buttons, int icon) {
  if (!text) text = "";
  if (!title) title = "";
  // Without a display the text goes to stderr and the answer is OK, even for an OK/Cancel box, so
  // the program does not block on a box nobody can see.
  if (!hasRealDisplay()) {
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
    return kAnswerOk;
  }
  SDL_MessageBoxButtonData data[2] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kAnswerOk, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kAnswerCancel, "Cancel"},
  };
  SDL_MessageBoxData box;
  std::memset(&box, 0, sizeof box);
  box.flags = icon == kIconError ? SDL_MESSAGEBOX_ERROR
              : icon == kIconWarning ? SDL_MESSAGEBOX_WARNING
                                     : SDL_MESSAGEBOX_INFORMATION;
  // A destroyed window is hidden, so it is not used as the box's parent.
  box.window = gWindow && !gWindow->destroyed ? gWindow->sdl : nullptr;
  box.title = title;
  box.message = text;
  // With a count of 1, SDL looks at the first entry only. The button ids are the answer values
  // themselves, so SDL's result needs no mapping.
  box.numbuttons = buttons == kBoxOkCancel ? 2 : 1;
  box.buttons = data;
  int answer = kAnswerOk;
  if (SDL_ShowMessageBox(&box, &answer) != 0) {
    std::fprintf(stderr, "%s: %s\n", title, text);
    return kAnswerOk;
  }
  // SDL gives -1 when the box is closed without a button; that counts as Cancel where there is one
  // and as OK otherwise.
  return answer < 0 ? (buttons == kBoxOkCancel ? kAnswerCancel : kAnswerOk) : answer;
}

void showCursor(bool show) {
  if (gStarted) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// The position is relative to the window. SDL reports the move as mouse motion, so a kMsgMouseMove
// can follow.
void setCursorPosition(int x, int y) {
  if (gWindow && gWindow->sdl) SDL_WarpMouseInWindow(gWindow->sdl, x, y);
}

bool getClipboardText(std::string& out) {
  out.clear();
  if (!gStarted || !SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  out = text;
  // SDL allocated the text, so SDL_free has to release it once it has been copied.
  SDL_free(text);
  return true;
}

bool setClipboardText(const char* text) {
  return gStarted && text && SDL_SetClipboardText(text) == 0;
}

}  // namespace plat
