// The browser backend: the game's screen is a canvas shown whole in the page, its
// input the page's pointer and keys, its sounds played through Web Audio.
// Everything the browser does is in the page's script (web.js); this file
// turns the layer's calls into calls of that script and back.
//
// Waiting (WaitForEvent) hands control back to the browser until input
// arrives or the time is up; Asyncify unwinds the program's stack and
// rewinds it afterwards, so GetMessageA's loop and its timer rules are the
// same as on a desktop. The script only queues input while the program
// waits: nothing calls into the program from outside.
//
// Sounds go through the layer's own WAV reader and its limits, as on a
// desktop: the page fetches a file's bytes (no more than the reader's file
// limit: a larger file is cut off and refused), the program decodes them
// here when it next plays or waits, and hands the page the samples, which
// it plays through Web Audio.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>


#include "layer/core/backend.h"
#include "layer/core/simd_tier.h"
#include "layer/user/dialog.h"
#include "layer/user/keyboard.h"
#include "layer/user/language.h"
#include "layer/winmm/wave.h"
#include "web_backend.h"

// The page's script (web.js).
#include <emscripten.h>

// The browser's languages, most wanted first, as "de-DE,de,en" (the first
// `size` - 1 bytes).
EM_JS(void, web_languages, (char* out, int size), {
  var list = navigator.languages && navigator.languages.length ? navigator.languages
                                                                : [navigator.language || ""];
  stringToUTF8(Array.prototype.join.call(list, ","), out, size);
});

extern "C" {
void web_name_key(const char* name, int virtualKey);
void web_start(int leftDown, int leftUp, int keyDown, int keyUp,
               int sysKeyDown, int sysChar, int mouseMove);
int web_screen_width(void);
int web_screen_height(void);
void web_set_screen_size(int width, int height);
void web_open_window(const char* titleUtf8);
int web_poll_event(int32_t* event);
void web_wait(uint32_t timeoutMs);
double web_now(void);
void web_dialog_open(int open);
int web_simd_asked(char* out, int size);
void web_simd_in_force(const char* name);
void web_present(const uint32_t* rgba, int width, int height, const layer::ChangedBand* bands, int count);
int web_pointer_x(void);
int web_pointer_y(void);
void web_warp_pointer(int x, int y);
void web_confine_pointer(int confined, int left, int top, int right, int bottom);
void web_hide_cursor(void);
void web_show_cursor(const uint32_t* rgba, int width, int height, int hotspotX, int hotspotY, int key);
void web_message_box(const char* textUtf8, const char* captionUtf8, int error);
int web_sound_fetch(const char* file, double limit);
double web_sound_size(const char* file);
int web_sound_status(const char* file);
void web_sound_copy(const char* file, uint8_t* out);
void web_sound_store(const char* file, const int16_t* samples, int frames);
void web_play_sound(const char* file);
void web_stop_sound(const char* file);
void web_ended(int status);
void web_command_line(char* out, int size);
int web_face_count(void);
int web_face_name(int index, char* out, int size);
int web_face_size(int index);
void web_face_copy(int index, unsigned char* out);
}

namespace web {

namespace {

// The canvas's pixels: red, green, blue and alpha bytes in that order (a
// COLORREF's bytes are in that order already), each channel widened with
// its high bits repeated below, as a 16-bit display shows it.
constexpr layer::PixelPlacement kCanvasPixels = {0, 8, 16, 0xFF000000u};

class WebBackend final : public layer::Backend {
 public:
  bool HasDisplay() override { return true; }
  int ScreenWidth() override { return web_screen_width(); }
  int ScreenHeight() override { return web_screen_height(); }
  // The page lays any screen out whole in itself, as it does its own.
  bool SetScreenSize(int width, int height) override {
    web_set_screen_size(width, height);
    return true;
  }

  // The page is the window, above everything of its own.
  bool OpenWindow(const char* titleUtf8, const layer::IconImage*, bool) override {
    web_open_window(titleUtf8 != nullptr ? titleUtf8 : "");
    open_ = true;
    return true;
  }
  void CloseWindow() override { open_ = false; }

  bool PollEvent(layer::InputEvent& event) override {
    int32_t e[5];
    if (!web_poll_event(e)) return false;
    event.kind = static_cast<layer::InputEvent::Kind>(e[0]);
    event.x = e[1];
    event.y = e[2];
    event.code = static_cast<unsigned>(e[3]);
    event.repeat = e[4] != 0;
    return true;
  }

  void WaitForEvent(uint32_t timeoutMs) override {
    DecodeFetchedSounds();
    web_wait(timeoutMs);
  }
  // The page's sockets end the wait themselves (sockets.js).
  bool WaitsOnSockets() override { return true; }
  uint64_t MonotonicMs() override { return static_cast<uint64_t>(web_now()); }
  std::time_t WallSeconds() override { return std::time(nullptr); }

  // Widens what changed (everything, for nullptr) into the canvas's
  // pixels: the changed columns of each changed row where the layer says
  // which; the script puts the bands of those rows on the canvas.
  void Present(const layer::Image565& frame, const uint8_t* changedRows,
               const layer::ChangedSpan* changedSpans) override {
    if (!open_ || frame.width <= 0 || frame.height <= 0) return;
    const size_t count = static_cast<size_t>(frame.width) * frame.height;
    if (rgba_.size() != count || width_ != frame.width) {
      rgba_.assign(count, 0);
      width_ = frame.width;
      changedRows = nullptr;
    }
    for (int y = 0; y < frame.height; ++y) {
      if (changedRows != nullptr && changedRows[y] == 0) continue;
      int left = 0, right = frame.width;
      if (changedRows != nullptr && changedSpans != nullptr) {
        left = std::clamp(changedSpans[y].left, 0, frame.width);
        right = std::clamp(changedSpans[y].right, left, frame.width);
      }
      layer::WidenPixels(frame.Row(y) + left, rgba_.data() + static_cast<size_t>(y) * frame.width + left,
                         right - left, kCanvasPixels);
    }
    if (changedRows != nullptr) layer::ChangedBands(changedRows, changedSpans, frame.width, frame.height, bands_);
    // The page keeps Enter and Space from the browser while the About box is open.
    web_dialog_open(layer::DialogOpen() ? 1 : 0);
    web_present(rgba_.data(), frame.width, frame.height, changedRows == nullptr ? nullptr : bands_.data(),
                changedRows == nullptr ? -1 : static_cast<int>(bands_.size()));
  }

  POINT PointerPosition() override { return POINT{web_pointer_x(), web_pointer_y()}; }
  void WarpPointer(int x, int y) override { web_warp_pointer(x, y); }
  void ConfinePointer(const RECT* rect) override {
    if (rect == nullptr) {
      web_confine_pointer(0, 0, 0, 0, 0);
    } else {
      web_confine_pointer(1, rect->left, rect->top, rect->right, rect->bottom);
    }
  }

  // The cursor's picture with its hotspot, as IconArgbPixels makes it,
  // with red and blue swapped into the canvas's byte order.
  void ShowCursorImage(const layer::IconImage* cursor) override {
    if (cursor == nullptr || cursor->width <= 0 || cursor->height <= 0) {
      web_show_cursor(nullptr, 0, 0, 0, 0, 0);
      return;
    }
    std::vector<uint32_t> pixels = layer::IconArgbPixels(cursor);
    if (pixels.empty()) return;
    for (uint32_t& p : pixels) p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    // The script keeps each picture it has made, by this key.
    const int key = static_cast<int>(reinterpret_cast<uintptr_t>(cursor));
    web_show_cursor(pixels.data(), cursor->width, cursor->height, cursor->hotspotX, cursor->hotspotY,
                    key);
  }

  void HideCursor() override { web_hide_cursor(); }

  void ShowMessageBox(const char* textUtf8, const char* captionUtf8, bool error) override {
    web_message_box(textUtf8 != nullptr ? textUtf8 : "", captionUtf8 != nullptr ? captionUtf8 : "",
                    error ? 1 : 0);
  }

  void PlaySound(const char* file) override {
    auto known = std::find_if(sounds_.begin(), sounds_.end(), [&](const Sound& s) { return s.file == file; });
    if (known == sounds_.end()) known = sounds_.insert(sounds_.end(), Sound{file, false});
    if (!known->settled) known->settled = Fetched(file);
    web_play_sound(file);
  }
  void StopSound(const char* file) override { web_stop_sound(file); }
  LANGID UserLanguage() override {
    char languages[256] = {};
    web_languages(languages, static_cast<int>(sizeof languages));
    return layer::LanguageOfBrowser(languages);
  }

 private:
  // What web_sound_fetch says of a file.
  enum SoundState { kFetching = 0, kFetched = 1, kDecoded = 2, kSilent = 3, kNotFetched = 4 };

  // Decodes the file if the page has fetched it (or says why it cannot);
  // true once the file is settled, decoded or silent.
  bool Fetched(const char* file) {
    const int state = web_sound_fetch(file, static_cast<double>(layer::kMaxSoundFileBytes));
    if (state == kNotFetched) {
      const int status = web_sound_status(file);
      if (status == 404) {
        layer::Complain("%s: no such file", file);
      } else {
        layer::Complain("%s: it cannot be fetched (HTTP status %d)", file, status);
      }
      web_sound_store(file, nullptr, 0);
    } else if (state == kFetched) {
      // A file past the limit was cut off by the page: its bytes are not
      // copied, only its size is told.
      const uint64_t size = static_cast<uint64_t>(web_sound_size(file));
      std::vector<uint8_t> bytes;
      if (size <= layer::kMaxSoundFileBytes) {
        bytes.resize(static_cast<size_t>(size));
        web_sound_copy(file, bytes.data());
      }
      std::vector<int16_t> samples;
      std::string why;
      if (layer::DecodeWaveFile(bytes.data(), size, samples, why)) {
        web_sound_store(file, samples.data(), static_cast<int>(samples.size() / layer::kSoundChannels));
      } else {
        layer::Complain("%s: %s", file, why.c_str());
        web_sound_store(file, nullptr, 0);
      }
    }
    return state != kFetching;
  }

  void DecodeFetchedSounds() {
    for (Sound& sound : sounds_)
      if (!sound.settled) sound.settled = Fetched(sound.file.c_str());
  }

  struct Sound {
    std::string file;
    bool settled;  // decoded or silent: nothing more to do
  };
  std::vector<Sound> sounds_;  // every file played so far
  bool open_ = false;
  std::vector<uint32_t> rgba_;
  std::vector<layer::ChangedBand> bands_;
  int width_ = 0;
};

WebBackend& TheBackend() {
  static WebBackend backend;
  return backend;
}

}  // namespace

void InstallBackend() {
  // The page chooses the game's screen from its size and pixel ratio
  // (layout.js): the device pixel ratio is the browser's desktop scale.
  using layer::InputEvent;
  for (int i = 0; i < layer::KnownKeyCount(); ++i)
    web_name_key(layer::BrowserKeyName(layer::KnownKey(i)), static_cast<int>(layer::KnownKey(i)));
  web_start(InputEvent::LeftDown, InputEvent::LeftUp, InputEvent::KeyDown,
            InputEvent::KeyUp, InputEvent::SysKeyDown, InputEvent::SysChar, InputEvent::MouseMove);
  // The page's address may ask for a lower form of the pixel loops
  // (?simd=scalar), as VARDHOLM_SIMD does on a desktop; the page tells
  // which form runs.
  char asked[16] = {};
  if (web_simd_asked(asked, static_cast<int>(sizeof asked))) layer::ForceSimdTier(layer::AskedSimdTier(asked));
  web_simd_in_force(layer::SimdTierName(layer::CurrentSimdTier()));
  layer::InstallBackend(&TheBackend());
}

std::string CommandLine() {
  char line[256] = {};
  web_command_line(line, static_cast<int>(sizeof line));
  return line;
}

void Ended(int status) {
  TheBackend().CloseWindow();
  layer::InstallBackend(nullptr);
  web_ended(status);
}

int ShippedFaceCount() { return web_face_count(); }

std::string ShippedFaceName(int index) {
  char name[256];
  web_face_name(index, name, sizeof name);
  return name;
}

std::vector<unsigned char> ShippedFaceBytes(int index) {
  std::vector<unsigned char> bytes(static_cast<size_t>(web_face_size(index)));
  if (!bytes.empty()) web_face_copy(index, bytes.data());
  return bytes;
}

}  // namespace web
