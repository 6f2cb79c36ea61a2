/* Counts some calls of a running program, for tests and benchmarks that
 * watch it from outside: loaded with LD_PRELOAD, it counts heap allocations
 * (malloc, calloc, realloc and the aligned ones), pointer warps
 * (SDL_WarpMouseInWindow, SDL_WarpMouseGlobal), waits (poll) and frames
 * sent (SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects), each
 * passed on to the real function. The counts live in the file named by
 * VARDHOLM_CALL_COUNTS, mapped shared: eight 64-bit counters in the
 * machine's byte order, in the order of enum Counter, readable at any time.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

enum Counter { kAllocations, kWarps, kWaits, kFrames, kCounters = 8 };

static uint64_t* counters;

__attribute__((constructor)) static void MapCounters(void) {
  const char* path = getenv("VARDHOLM_CALL_COUNTS");
  if (path == NULL) return;
  const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (ftruncate(fd, kCounters * sizeof(uint64_t)) == 0) {
    void* p = mmap(NULL, kCounters * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) counters = p;
  }
  close(fd);
}

static void Count(enum Counter counter) {
  if (counters != NULL) __atomic_fetch_add(&counters[counter], 1, __ATOMIC_RELAXED);
}

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

/* glibc's own allocator entry points, so that counting needs no dlsym
 * (which itself allocates). */
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* p, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
  Count(kAllocations);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Count(kAllocations);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  Count(kAllocations);
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  Count(kAllocations);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Count(kAllocations);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  Count(kAllocations);
  void* p = __libc_memalign(alignment, size);
  if (p == NULL) return 12; /* ENOMEM */
  *out = p;
  return 0;
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static int (*real)(struct pollfd*, nfds_t, int);
  if (real == NULL) real = (int (*)(struct pollfd*, nfds_t, int))Next("poll");
  Count(kWaits);
  return real(fds, count, timeout);
}

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Rect SDL_Rect;

void SDL_WarpMouseInWindow(SDL_Window* window, int x, int y) {
  static void (*real)(SDL_Window*, int, int);
  if (real == NULL) real = (void (*)(SDL_Window*, int, int))Next("SDL_WarpMouseInWindow");
  Count(kWarps);
  real(window, x, y);
}

typedef struct _XDisplay Display;
int XWarpPointer(Display* display, unsigned long from, unsigned long to, int fromX, int fromY, unsigned fromWidth,
                 unsigned fromHeight, int x, int y) {
  static int (*real)(Display*, unsigned long, unsigned long, int, int, unsigned, unsigned, int, int);
  if (real == NULL)
    real = (int (*)(Display*, unsigned long, unsigned long, int, int, unsigned, unsigned, int, int))Next(
        "XWarpPointer");
  Count(kWarps);
  return real(display, from, to, fromX, fromY, fromWidth, fromHeight, x, y);
}

int SDL_WarpMouseGlobal(int x, int y) {
  static int (*real)(int, int);
  if (real == NULL) real = (int (*)(int, int))Next("SDL_WarpMouseGlobal");
  Count(kWarps);
  return real(x, y);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real)(SDL_Window*);
  if (real == NULL) real = (int (*)(SDL_Window*))Next("SDL_UpdateWindowSurface");
  Count(kFrames);
  return real(window);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real)(SDL_Window*, const SDL_Rect*, int);
  if (real == NULL) real = (int (*)(SDL_Window*, const SDL_Rect*, int))Next("SDL_UpdateWindowSurfaceRects");
  Count(kFrames);
  return real(window, rects, count);
}
