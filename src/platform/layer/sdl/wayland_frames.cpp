// The window's pixels on Wayland, sent the way X11's are: SDL's Wayland
// driver has no framebuffer of its own, and the one it keeps in memory is
// sent through its renderer, which uploads and draws the whole window for
// every frame (a quarter of a core at 1920 x 1080 on a machine without a
// GPU). Here the window's pixels are plain memory, and only what changed is
// copied into one of two shared-memory buffers and given to the compositor
// as damage, as the X server is given XShm rectangles.
//
// A buffer is written only once the compositor has released it, so each
// buffer keeps a list of the places sent since it was last written, which
// are copied into it before it is sent again.
#include "wayland_frames.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace sdl {

namespace {

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto** shm = static_cast<wl_shm**>(data);
  if (*shm == nullptr && std::strcmp(interface, "wl_shm") == 0)
    *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void Released(void* data, wl_buffer*) { static_cast<WaylandFrames::Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {Released};

// More places than this and the whole picture is copied instead.
constexpr size_t kMostPlaces = 64;

}  // namespace

WaylandFrames::~WaylandFrames() { Close(); }

bool WaylandFrames::Open(SDL_Window* window, int width, int height) {
  Close();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND || width <= 0 || height <= 0)
    return false;
  display_ = info.info.wl.display;
  surface_ = info.info.wl.surface;
  // Our own queue: the buffers' events are read with SDL's, and handled here.
  queue_ = wl_display_create_queue(display_);
  wl_registry* registry = wl_display_get_registry(display_);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(registry), queue_);
  wl_registry_add_listener(registry, &kRegistryListener, &shm_);
  wl_display_roundtrip_queue(display_, queue_);
  wl_registry_destroy(registry);
  if (shm_ == nullptr) {
    Close();
    return false;
  }
  const size_t stride = static_cast<size_t>(width) * 4;
  const size_t bytes = stride * static_cast<size_t>(height);
  const int fd = memfd_create("vardholm-frames", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes * 2)) != 0) {
    if (fd >= 0) close(fd);
    Close();
    return false;
  }
  void* memory = mmap(nullptr, bytes * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    Close();
    return false;
  }
  memory_ = memory;
  mapped_ = bytes * 2;
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes * 2));
  close(fd);
  for (int i = 0; i < 2; ++i) {
    Buffer& b = buffers_[i];
    b.pixels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory) + bytes * i);
    b.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(bytes * i), width, height,
                                         static_cast<int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    b.busy = false;
    b.stale = true;
    b.missing.clear();
  }
  wl_shm_pool_destroy(pool);
  back_.assign(static_cast<size_t>(width) * height, 0);
  pixels_ = SDL_CreateRGBSurfaceWithFormatFrom(back_.data(), width, height, 32, static_cast<int>(stride),
                                               SDL_PIXELFORMAT_XRGB8888);
  if (pixels_ == nullptr) {
    Close();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void WaylandFrames::Close() {
  for (Buffer& b : buffers_) {
    if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
    b = Buffer{};
  }
  if (memory_ != nullptr) munmap(memory_, mapped_);
  memory_ = nullptr;
  mapped_ = 0;
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  shm_ = nullptr;
  if (queue_ != nullptr) wl_event_queue_destroy(queue_);
  queue_ = nullptr;
  if (pixels_ != nullptr) SDL_FreeSurface(pixels_);
  pixels_ = nullptr;
  display_ = nullptr;
  surface_ = nullptr;
  width_ = height_ = 0;
}

void WaylandFrames::CopyPlace(Buffer& b, const SDL_Rect& r) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    const size_t at = static_cast<size_t>(y) * width_ + r.x;
    std::memcpy(b.pixels + at, back_.data() + at, static_cast<size_t>(r.w) * 4);
  }
}

void WaylandFrames::Send(const SDL_Rect* rects, int count) {
  if (pixels_ == nullptr) return;
  wl_display_dispatch_queue_pending(display_, queue_);
  const SDL_Rect whole{0, 0, width_, height_};
  if (rects == nullptr) {
    rects = &whole;
    count = 1;
  }
  // The places, kept inside the window.
  places_.clear();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r;
    if (SDL_IntersectRect(&rects[i], &whole, &r)) places_.push_back(r);
  }
  if (places_.empty()) return;
  Buffer* free = buffers_[0].busy ? (buffers_[1].busy ? nullptr : &buffers_[1]) : &buffers_[0];
  for (Buffer& b : buffers_) {
    if (&b == free) continue;
    // Written later, it needs these places too.
    if (b.missing.size() + places_.size() > kMostPlaces) {
      b.stale = true;
      b.missing.clear();
    } else if (!b.stale) {
      b.missing.insert(b.missing.end(), places_.begin(), places_.end());
    }
  }
  if (free == nullptr) {
    // Both are still the compositor's: the next send carries these places.
    held_.insert(held_.end(), places_.begin(), places_.end());
    if (held_.size() > kMostPlaces) held_.assign(1, whole);
    return;
  }
  if (free->stale) {
    std::memcpy(free->pixels, back_.data(), back_.size() * 4);
  } else {
    for (const SDL_Rect& r : free->missing) CopyPlace(*free, r);
    for (const SDL_Rect& r : places_) CopyPlace(*free, r);
  }
  free->stale = false;
  free->missing.clear();
  wl_surface_attach(surface_, free->buffer, 0, 0);
  for (const SDL_Rect& r : places_) wl_surface_damage(surface_, r.x, r.y, r.w, r.h);
  for (const SDL_Rect& r : held_) wl_surface_damage(surface_, r.x, r.y, r.w, r.h);
  held_.clear();
  wl_surface_commit(surface_);
  free->busy = true;
  wl_display_flush(display_);
}

void WaylandFrames::SendHeld() {
  if (held_.empty() || pixels_ == nullptr) return;
  wl_display_dispatch_queue_pending(display_, queue_);
  if (buffers_[0].busy && buffers_[1].busy) return;
  resend_.swap(held_);
  held_.clear();
  Send(resend_.data(), static_cast<int>(resend_.size()));
}

}  // namespace sdl
