// The window's pixels on Wayland in shared-memory buffers of our own
// (wayland_frames.cpp), for windows whose pixels are the output's.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace sdl {

class WaylandFrames {
 public:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;   // the compositor's until it releases it
    bool stale = true;   // misses the whole picture
    std::vector<SDL_Rect> missing;  // places sent since it was last written
  };

  WaylandFrames() = default;
  WaylandFrames(const WaylandFrames&) = delete;
  WaylandFrames& operator=(const WaylandFrames&) = delete;
  ~WaylandFrames();

  // For SDL's Wayland window, width x height pixels; false when the window
  // is not on Wayland or the buffers cannot be made.
  bool Open(SDL_Window* window, int width, int height);
  void Close();
  bool IsOpen() const { return pixels_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The window's pixels, XRGB8888 in plain memory; what is drawn there is
  // shown by Send.
  SDL_Surface* Pixels() { return pixels_; }
  // Shows the places of the pixels that changed (nullptr: all of them).
  void Send(const SDL_Rect* rects, int count);
  // Sends the places held back while both buffers were the compositor's.
  void SendHeld();

 private:
  void CopyPlace(Buffer& b, const SDL_Rect& r);

  wl_display* display_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_event_queue* queue_ = nullptr;
  wl_shm* shm_ = nullptr;
  void* memory_ = nullptr;
  size_t mapped_ = 0;
  Buffer buffers_[2];
  std::vector<uint32_t> back_;
  SDL_Surface* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<SDL_Rect> places_, held_, resend_;
};

}  // namespace sdl
