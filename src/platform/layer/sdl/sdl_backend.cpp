// The SDL2 backend: one borderless window covering the desktop, whose pixels
// each presented frame is written into (the window's own framebuffer: no
// renderer, so start-up loads no 3D driver and colours widen exactly),
// SDL's mouse and keyboard turned into the few inputs the layer knows, and
// the pointer read live from the display server.
//
// On a desktop scaled by a whole number s the game sees a screen s times
// smaller: each of its pixels is shown as an s x s block, and every pointer
// position is divided by s on the way in and multiplied on the way out.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "layer/core/backend.h"
#include "layer/user/desktop_scale.h"
#include "layer/winmm/mixer.h"
#include "sdl_backend.h"

namespace sdl {

namespace {

uint32_t ToArgb(COLORREF colour, uint8_t alpha) {
  return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
         (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

// An icon or cursor as 32-bit ARGB pixels. Where the AND mask keeps the
// destination the pixel is transparent, unless the colour would invert the
// screen there (cursors' outlines), which SDL cannot do: those show black.
std::vector<uint32_t> ToArgbPixels(const layer::IconImage& image) {
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const bool keep = image.andMask[i] != 0;
    const COLORREF colour = image.xorColour[i];
    if (!keep) {
      pixels[i] = ToArgb(colour, 0xFF);
    } else if (image.isCursor && (colour & 0xFFFFFFu) != 0) {
      pixels[i] = ToArgb(RGB(0, 0, 0), 0xFF);
    } else {
      pixels[i] = 0;
    }
  }
  return pixels;
}

bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && SDL_strcmp(driver, "x11") == 0;
}

bool HasPixels(const layer::IconImage* image) {
  if (image == nullptr || image->width <= 0 || image->height <= 0) return false;
  const size_t count = static_cast<size_t>(image->width) * image->height;
  return image->andMask.size() >= count && image->xorColour.size() >= count;
}

// The Windows virtual key for an SDL key, or 0 for keys the layer leaves out.
unsigned VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<unsigned>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<unsigned>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70u + static_cast<unsigned>(key - SDLK_F1);
  switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_SLASH: return 0xBF;  // VK_OEM_2, the "/?" key
    default: return 0;
  }
}

class SdlBackend final : public layer::Backend {
 public:
  void Start() {
    // The window's framebuffer is plain memory we write; SDL would otherwise
    // put a 3D renderer behind it, which costs far more to start than a frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video_) {
      noDisplay_ = DisplayNamed() + ": " + SDL_GetError();
      return;
    }
    // With no display server SDL falls back to a window-less driver; that is
    // no display, unless someone asked for it by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool windowless = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 ||
                                                  SDL_strcmp(driver, "dummy") == 0);
    if (windowless && (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      video_ = false;
      noDisplay_ = DisplayNamed();
    }
    if (video_) {
      const SDL_DisplayMode mode = DesktopMode();
      scale_ = layer::DesktopScale(SDL_getenv("GDK_SCALE"), OnX11() ? XftDpi().c_str() : nullptr, mode.w,
                                   mode.h);
    }
  }

  // What was tried, for the line that says why the game cannot start.
  static std::string DisplayNamed() {
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (x11 != nullptr && *x11 != '\0') return std::string("cannot open the X display '") + x11 + "'";
    if (wayland != nullptr && *wayland != '\0')
      return std::string("cannot open the Wayland display '") + wayland + "'";
    return "no display to open (DISPLAY is not set)";
  }

  void Stop() {
    CloseWindow();
    for (CachedCursor& cached : cursors_) {
      if (cached.cursor != nullptr) SDL_FreeCursor(cached.cursor);
      cached = {};
    }
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
  }

  bool HasDisplay() override { return video_; }

  int ScreenWidth() override { return DesktopMode().w / scale_; }
  int ScreenHeight() override { return DesktopMode().h / scale_; }

  bool OpenWindow(const char* titleUtf8, const layer::IconImage* icon, bool topmost) override {
    if (!video_) {
      layer::Complain("%s", noDisplay_.c_str());
      return false;
    }
    if (window_ != nullptr) return true;
    const SDL_DisplayMode mode = DesktopMode();
    SDL_Rect bounds{0, 0, mode.w, mode.h};
    SDL_GetDisplayBounds(0, &bounds);
    // Borderless over the whole desktop, in full-screen state from the
    // start. On X11 the state is set before the window is shown, which the
    // window manager honours as it maps it: SDL's own switch of a shown
    // window waits up to a tenth of a second to see the window change,
    // which one of the desktop's size never does.
    const bool x11 = OnX11();
    const Uint32 flags = SDL_WINDOW_BORDERLESS | (topmost ? SDL_WINDOW_ALWAYS_ON_TOP : 0) |
                         (x11 ? SDL_WINDOW_HIDDEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
    window_ = SDL_CreateWindow(titleUtf8 != nullptr ? titleUtf8 : "", bounds.x, bounds.y, mode.w,
                               mode.h, flags);
    if (window_ == nullptr) {
      layer::Complain("cannot make the game's window: %s", SDL_GetError());
      return false;
    }
    if (x11) {
      AskFullScreenBeforeShowing(window_);
      SDL_ShowWindow(window_);
    }
    if (HasPixels(icon)) {
      std::vector<uint32_t> pixels = ToArgbPixels(*icon);
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          pixels.data(), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
      if (surface != nullptr) {
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
      }
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
      layer::Complain("cannot draw in the game's window: %s", SDL_GetError());
      CloseWindow();
      return false;
    }
    // Until the first frame, the window shows black.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
    return true;
  }

  void CloseWindow() override {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    framePresented_ = false;
  }

  bool PollEvent(layer::InputEvent& event) override {
    if (!video_) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (Translate(e, event)) return true;
    }
    return false;
  }

  void WaitForEvent(uint32_t timeoutMs) override {
    if (!video_) {
      SDL_Delay(timeoutMs < 100 ? timeoutMs : 100);
      return;
    }
    if (window_ != nullptr && WaitForX11Input(window_, timeoutMs)) return;
    // A null event leaves whatever arrives in the queue for PollEvent.
    SDL_WaitEventTimeout(nullptr, timeoutMs > INT_MAX ? INT_MAX : static_cast<int>(timeoutMs));
  }

  uint64_t MonotonicMs() override { return SDL_GetTicks64(); }
  std::time_t WallSeconds() override { return std::time(nullptr); }

  void Present(const layer::Image565& frame, const uint8_t* changedRows) override {
    if (window_ == nullptr || frame.width <= 0 || frame.height <= 0) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made again after a resize
    if (surface == nullptr) return;
    // The window keeps what it was last given: only the rows that changed
    // are converted and sent, unless the window's pixels are new.
    if (surface != shownSurface_ || surface->w != shownWidth_ || surface->h != shownHeight_)
      changedRows = nullptr;
    Show(frame, *surface, changedRows);
  }

  // Converts the rows of the frame that changed (all, for nullptr) into the
  // window's pixels and sends them to the screen, in bands of neighbouring rows.
  void Show(const layer::Image565& frame, SDL_Surface& surface, const uint8_t* changedRows) {
    Convert(frame, surface, changedRows);
    framePresented_ = true;
    shownSurface_ = &surface;
    shownWidth_ = surface.w;
    shownHeight_ = surface.h;
    if (changedRows == nullptr) {
      SDL_UpdateWindowSurface(window_);
      return;
    }
    bands_.clear();
    const int height = std::min(frame.height, surface.h / scale_);
    for (int y = 0; y < height;) {
      if (changedRows[y] == 0) {
        ++y;
        continue;
      }
      int end = y;
      while (end < height && changedRows[end] != 0) ++end;
      bands_.push_back(SDL_Rect{0, y * scale_, surface.w, (end - y) * scale_});
      y = end;
    }
    if (!bands_.empty()) SDL_UpdateWindowSurfaceRects(window_, bands_.data(), static_cast<int>(bands_.size()));
  }

  POINT PointerPosition() override {
    if (window_ == nullptr) return lastWarp_;
    // SDL's copy of the pointer follows the motion events; pumping first
    // takes in every move the display server has reported so far, warps
    // included. The events stay queued for PollEvent.
    SDL_PumpEvents();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return POINT{x / scale_, y / scale_};
  }

  void WarpPointer(int x, int y) override {
    lastWarp_ = POINT{x, y};
    if (!video_) return;
    // To the top-left screen pixel of the game pixel's block.
    if (window_ != nullptr) {
      SDL_WarpMouseInWindow(window_, x * scale_, y * scale_);
    } else {
      SDL_WarpMouseGlobal(x * scale_, y * scale_);
    }
  }

  void ShowCursorImage(const layer::IconImage* cursor) override {
    if (!video_) return;
    SDL_Cursor* shown = HasPixels(cursor) ? CursorFor(*cursor) : nullptr;
    SDL_SetCursor(shown != nullptr ? shown : SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
  }

  void HideCursor() override {
    if (video_) SDL_ShowCursor(SDL_DISABLE);
  }

  void ShowMessageBox(const char* textUtf8, const char* captionUtf8, bool error) override {
    // MessageBoxA has written the box to standard error already.
    if (!video_) return;
    SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                             captionUtf8 != nullptr ? captionUtf8 : "",
                             textUtf8 != nullptr ? textUtf8 : "", window_);
  }

  void PlaySound(const char* file) override { PlayAudio(file); }
  void StopSound(const char* file) override { StopAudio(file); }

 private:
  struct CachedCursor {
    const layer::IconImage* image = nullptr;
    SDL_Cursor* cursor = nullptr;
  };

  SDL_DisplayMode DesktopMode() {
    SDL_DisplayMode mode{};
    if (!video_ || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
      mode.w = 1024;
      mode.h = 768;
    }
    return mode;
  }

  void Repaint() {
    if (window_ != nullptr && framePresented_) SDL_UpdateWindowSurface(window_);
  }

  // Writes the RGB565 frame's rows (those flagged, or all for nullptr) into
  // the window's pixels, each channel widened with its high bits repeated
  // below, as a 16-bit display shows it.
  void Convert(const layer::Image565& frame, SDL_Surface& surface, const uint8_t* rows) {
    const int width = std::min(frame.width, surface.w / scale_);
    const int height = std::min(frame.height, surface.h / scale_);
    if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return;
    for (int y = 0; y < height; ++y)
      if (rows == nullptr || rows[y] != 0) WriteRow(frame.Row(y), width, surface, y);
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
  }

  // Writes row y of the frame into the window's pixels: at scale 1 as it
  // is, at scale s as the rows y * s to y * s + s - 1 with every pixel s wide.
  void WriteRow(const uint16_t* in, int width, SDL_Surface& surface, int y) {
    const SDL_PixelFormat& format = *surface.format;
    auto* out = static_cast<uint8_t*>(surface.pixels) + static_cast<size_t>(y) * scale_ * surface.pitch;
    if (scale_ == 1) {
      ConvertRow(in, out, width, format);
      return;
    }
    const size_t bytes = format.BytesPerPixel;
    scaledRow_.resize(static_cast<size_t>(width) * bytes);  // allocates with the first frame only
    ConvertRow(in, scaledRow_.data(), width, format);
    if (bytes == 4) {
      const auto* from = reinterpret_cast<const uint32_t*>(scaledRow_.data());
      auto* to = reinterpret_cast<uint32_t*>(out);
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < scale_; ++k) *to++ = from[x];
    } else {
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < scale_; ++k)
          std::memcpy(out + (static_cast<size_t>(x) * scale_ + k) * bytes, scaledRow_.data() + x * bytes, bytes);
    }
    const size_t rowBytes = static_cast<size_t>(width) * scale_ * bytes;
    for (int k = 1; k < scale_; ++k) std::memcpy(out + static_cast<size_t>(k) * surface.pitch, out, rowBytes);
  }

  // One row of RGB565 pixels into the window's pixel format.
  void ConvertRow(const uint16_t* in, uint8_t* out, int width, const SDL_PixelFormat& format) {
    if (format.format == SDL_PIXELFORMAT_RGB565) {
      std::memcpy(out, in, static_cast<size_t>(width) * sizeof(uint16_t));
    } else if (format.BytesPerPixel == 4 && WholeBytes(format)) {
      WidenRow(in, reinterpret_cast<uint32_t*>(out), width, format);
    } else if (format.BytesPerPixel == 4) {
      if (formatKey_ != format.format) BuildTables(format);
      auto* to = reinterpret_cast<uint32_t*>(out);
      for (int x = 0; x < width; ++x) {
        const uint16_t p = in[x];
        to[x] = red_[p >> 11] | green_[(p >> 5) & 0x3F] | blue_[p & 0x1F];
      }
    } else {
      // Any other depth: SDL converts (its rounding differs in the low bits).
      SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB565, in, width * static_cast<int>(sizeof(uint16_t)),
                        format.format, out, width * format.BytesPerPixel);
    }
  }

  // Whether each colour channel of the format is one whole byte (XRGB8888,
  // ARGB8888, XBGR8888 and the like): then the widened channels are only
  // shifted into place.
  static bool WholeBytes(const SDL_PixelFormat& format) {
    return format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0 &&
           format.Rmask == (0xFFu << format.Rshift) && format.Gmask == (0xFFu << format.Gshift) &&
           format.Bmask == (0xFFu << format.Bshift);
  }

  // One row into a format of whole-byte channels, 8 pixels at a time: each
  // channel widened with its high bits repeated below, as BuildTables does.
  static void WidenRow(const uint16_t* in, uint32_t* out, int width, const SDL_PixelFormat& format) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i rs = _mm_cvtsi32_si128(format.Rshift), gs = _mm_cvtsi32_si128(format.Gshift),
                  bs = _mm_cvtsi32_si128(format.Bshift);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(format.Amask));
    const __m128i low5 = _mm_set1_epi16(0x1F), low6 = _mm_set1_epi16(0x3F), zero = _mm_setzero_si128();
    for (; x + 8 <= width; x += 8) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      const __m128i r5 = _mm_srli_epi16(p, 11);
      const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), low6);
      const __m128i b5 = _mm_and_si128(p, low5);
      const __m128i r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
      const __m128i g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
      const __m128i b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
      auto place = [&](__m128i r32, __m128i g32, __m128i b32) {
        return _mm_or_si128(_mm_or_si128(_mm_sll_epi32(r32, rs), _mm_sll_epi32(g32, gs)),
                            _mm_or_si128(_mm_sll_epi32(b32, bs), alpha));
      };
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                       place(_mm_unpacklo_epi16(r, zero), _mm_unpacklo_epi16(g, zero),
                             _mm_unpacklo_epi16(b, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4),
                       place(_mm_unpackhi_epi16(r, zero), _mm_unpackhi_epi16(g, zero),
                             _mm_unpackhi_epi16(b, zero)));
    }
#endif
    for (; x < width; ++x) {
      const unsigned p = in[x], r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
      out[x] = (((r << 3) | (r >> 2)) << format.Rshift) | (((g << 2) | (g >> 4)) << format.Gshift) |
               (((b << 3) | (b >> 2)) << format.Bshift) | format.Amask;
    }
  }

  void BuildTables(const SDL_PixelFormat& format) {
    auto place = [](unsigned value8, Uint32 mask, Uint8 shift, Uint8 loss) {
      return ((static_cast<Uint32>(value8) >> loss) << shift) & mask;
    };
    for (unsigned v = 0; v < 32; ++v) {
      const unsigned wide = (v << 3) | (v >> 2);
      red_[v] = place(wide, format.Rmask, format.Rshift, format.Rloss) | format.Amask;
      blue_[v] = place(wide, format.Bmask, format.Bshift, format.Bloss);
    }
    for (unsigned v = 0; v < 64; ++v) {
      green_[v] = place((v << 2) | (v >> 4), format.Gmask, format.Gshift, format.Gloss);
    }
    formatKey_ = format.format;
  }

  SDL_Cursor* CursorFor(const layer::IconImage& image) {
    for (const CachedCursor& cached : cursors_) {
      if (cached.image == &image) return cached.cursor;
    }
    // Shown at the desktop's scale, as the game's own pixels are.
    const std::vector<uint32_t> pixels = ToArgbPixels(image);
    const int w = image.width * scale_, h = image.height * scale_;
    std::vector<uint32_t> shown(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        shown[static_cast<size_t>(y) * w + x] = pixels[static_cast<size_t>(y / scale_) * image.width + x / scale_];
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(shown.data(), w, h, 32, w * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotspotX * scale_, image.hotspotY * scale_);
    SDL_FreeSurface(surface);
    for (CachedCursor& cached : cursors_) {
      if (cached.image == nullptr) {
        cached = {&image, cursor};
        return cursor;
      }
    }
    return cursor;  // the cache is full: this one is never freed, which is rare and small
  }

  // Turns one SDL event into the layer's input; false for events it leaves out.
  bool Translate(const SDL_Event& e, layer::InputEvent& event) {
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        event = {e.type == SDL_MOUSEBUTTONDOWN ? layer::InputEvent::LeftDown : layer::InputEvent::LeftUp,
                 e.button.x / scale_, e.button.y / scale_, 0};
        return true;
      case SDL_MOUSEMOTION:
        event = {layer::InputEvent::MouseMove, e.motion.x / scale_, e.motion.y / scale_, 0};
        return true;
      case SDL_KEYDOWN: {
        altCharFromKey_ = false;
        const SDL_Keycode key = e.key.keysym.sym;
        const Uint16 mod = e.key.keysym.mod;
        if ((mod & KMOD_ALT) != 0) {
          // With Alt held Windows sends system keys; the only ones the game
          // sees are the characters of its accelerators.
          unsigned character = 0;
          if (key == SDLK_SLASH) character = (mod & KMOD_SHIFT) != 0 ? '?' : '/';
          if (key == SDLK_QUESTION) character = '?';
          if (character != 0) {
            altCharFromKey_ = true;
            event = {layer::InputEvent::SysChar, 0, 0, character};
            return true;
          }
          // Any other key with Alt is a system key, Alt+F4 among them.
          const unsigned vk = VirtualKey(key);
          if (vk == 0) return false;
          event = {layer::InputEvent::SysKeyDown, 0, 0, vk, e.key.repeat != 0};
          return true;
        }
        const unsigned vk = VirtualKey(key);
        if (vk == 0) return false;
        event = {layer::InputEvent::KeyDown, 0, 0, vk, e.key.repeat != 0};
        return true;
      }
      case SDL_KEYUP: {
        // Releases matter to the About box's button; with Alt they are not asked for.
        if ((e.key.keysym.mod & KMOD_ALT) != 0) return false;
        const unsigned vk = VirtualKey(e.key.keysym.sym);
        if (vk == 0) return false;
        event = {layer::InputEvent::KeyUp, 0, 0, vk};
        return true;
      }
      case SDL_TEXTINPUT: {
        // Layouts that put "/" or "?" elsewhere than the US "/?" key.
        if ((SDL_GetModState() & KMOD_ALT) == 0) return false;
        const char c = e.text.text[0];
        if ((c != '/' && c != '?') || e.text.text[1] != '\0') return false;
        if (altCharFromKey_) {
          altCharFromKey_ = false;  // the key press already gave it
          return false;
        }
        event = {layer::InputEvent::SysChar, 0, 0, static_cast<unsigned>(c)};
        return true;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          closeSent_ = true;
          event = {layer::InputEvent::Close, 0, 0, 0};
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Repaint();
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) shownSurface_ = nullptr;  // new pixels
        return false;
      case SDL_QUIT:
        // Closing the last window also brings SDL_QUIT; one close is enough.
        if (closeSent_) return false;
        closeSent_ = true;
        event = {layer::InputEvent::Close, 0, 0, 0};
        return true;
      default:
        return false;
    }
  }

  bool video_ = false;
  std::string noDisplay_;  // why there is no display
  int scale_ = 1;  // the desktop's, see DesktopScale
  SDL_Window* window_ = nullptr;
  Uint32 formatKey_ = SDL_PIXELFORMAT_UNKNOWN;
  Uint32 red_[32] = {};
  Uint32 green_[64] = {};
  Uint32 blue_[32] = {};
  // The window pixels the last frame went into, and their size then.
  SDL_Surface* shownSurface_ = nullptr;
  int shownWidth_ = 0, shownHeight_ = 0;
  std::vector<SDL_Rect> bands_;
  std::vector<uint8_t> scaledRow_;  // one row in the window's format, before it is widened
  bool framePresented_ = false;
  bool altCharFromKey_ = false;
  bool closeSent_ = false;
  POINT lastWarp_ = {0, 0};
  CachedCursor cursors_[8];
};

SdlBackend& TheBackend() {
  static SdlBackend backend;
  return backend;
}

}  // namespace

void InstallBackend() {
  TheBackend().Start();
  layer::InstallBackend(&TheBackend());
  // The installed game's sounds lie in its data folder, found from where
  // the program itself is.
  if (char* base = SDL_GetBasePath()) {
    layer::SetSoundFolder((std::string(base) + VARDHOLM_DATA_FROM_BIN).c_str());
    SDL_free(base);
  }
}

void Shutdown() {
  CloseAudio();
  TheBackend().Stop();
  layer::InstallBackend(nullptr);
  SDL_Quit();
}

}  // namespace sdl
