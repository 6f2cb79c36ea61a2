// The DirectDraw subset: one DirectDraw object, exclusive full-screen mode at
// the screen's own size and 16 bits per pixel, and a flip chain of a primary
// surface with one back buffer, both RGB565 images of the screen's size.
//
// The primary surface is what the screen shows: every change to it (a blit,
// or drawing through its device context) is handed to ShowPrimary. A clipper
// for the main window on the primary surface keeps blits off the About box,
// which is drawn over the screen; a blit without one covers the box, as it
// does on Windows. BltFast cannot clip, and refuses a surface with a clipper,
// as DirectDraw's does: such a surface takes Blt. The chain is never
// flipped; presenting copies the back buffer onto the primary. That copy is
// where changes are found: each row is compared with the primary's, which
// is what was last presented, and only the rows that differ are copied and
// sent on to the screen.
//
// Whole frames blitted onto the primary are compared by a hash of each row:
// the hash of every row of the primary is kept, so a present reads the back
// buffer alone, not both images (half the memory traffic of a tick's
// comparison). A row whose hash differs from the one shown differs, and is
// copied. The hash is a fast one, not a strong one: a change that cancels
// out in both of a lane's sums (row_hash.cpp), such as +d, -2d and +d on
// three of a lane's words in a row, leaves it alike, so a hash alone can
// miss a changed row. So that such a row cannot stay wrong on the screen
// for long, every present also compares one row in kAuditStride in full, a
// different set each time: a row is checked pixel by pixel at least every
// kAuditStride presents (under a second at 20 a second). While both rows
// of a changed one are at hand, the columns where they differ are found
// and handed to the backend with the row's flag, so a backend that sends
// only changed columns keeps no copy of the screen of its own.
#include <algorithm>
#include <cstring>
#include <vector>

#include "layer/core/backend.h"
#include "layer/core/screen.h"
#include "layer/core/test_hooks.h"
#include "layer/ddraw/row_hash.h"
#include "layer/gdi/gdi_objects.h"
#include "layer/user/window.h"

namespace {

// Results of the real API that only this file answers.
constexpr HRESULT kSurfaceBusy = static_cast<HRESULT>(0x887601AEu);       // DDERR_SURFACEBUSY
constexpr HRESULT kDcAlreadyCreated = static_cast<HRESULT>(0x8876026Cu);  // DDERR_DCALREADYCREATED
constexpr HRESULT kNoExclusiveMode = static_cast<HRESULT>(0x887600E1u);   // DDERR_NOEXCLUSIVEMODE
constexpr HRESULT kBltFastCantClip = static_cast<HRESULT>(0x8876023Eu);   // DDERR_BLTFASTCANTCLIP
constexpr HRESULT kUnsupported = static_cast<HRESULT>(0x80004001u);       // DDERR_UNSUPPORTED

constexpr HRESULT kWrongMode = static_cast<HRESULT>(0x8876024Bu);         // DDERR_WRONGMODE

// The largest side of a mode asked for (a 16-bit surface of 8192 x 8192 is
// 128 MB).
constexpr DWORD kLargestMode = 8192;

}  // namespace

namespace layer {

// A clipper: the window whose shown part blits onto its surface keep to.
struct Clipper final : IDirectDrawClipper {
  HRESULT SetHWnd(DWORD flags, HWND hwnd) override;
  HWND window = nullptr;
};

// The DirectDraw object: its cooperative level and display mode.
struct DirectDraw final : IDirectDraw {
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;
  HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) override;
  HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override;

  HWND cooperativeWindow = nullptr;
  DWORD cooperativeFlags = 0;
  DWORD modeWidth = 0, modeHeight = 0, modeBits = 0;
};

struct SurfaceState {
  Image565 image;
  bool primary = false;
  bool created = false;  // CreateSurface has made the chain
  bool lost = false;     // the surface memory was taken away; Restore brings it back
  HDC dc = nullptr;      // the device context handed out by GetDC, if any
  Clipper* clipper = nullptr;
};

// A surface of the flip chain: the primary surface or its back buffer.
struct Surface final : IDirectDrawSurface {
  explicit Surface(SurfaceState* s) : state(s) {}
  HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** attached) override;
  HRESULT GetDC(HDC* hdc) override;
  HRESULT ReleaseDC(HDC hdc) override;
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT sourceRect,
                  DWORD flags) override;
  HRESULT Blt(LPRECT destRect, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags,
              LPDDBLTFX fx) override;
  HRESULT Restore() override;
  HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
  ULONG Release() override;

  SurfaceState* state;
};

}  // namespace layer

namespace {

layer::SurfaceState primaryState{{}, true};
layer::SurfaceState backState{{}, false};
layer::Surface primarySurface{&primaryState};
layer::Surface backSurface{&backState};
layer::DirectDraw directDraw;
layer::Clipper clippers[4];
int clipperCount = 0;
std::vector<uint8_t> changedRows;  // of the surface blitted onto last; kept: no allocation
std::vector<layer::ChangedSpan> changedSpans;  // the columns of each changed row that changed

// The hash of each row of the primary, while every change to it has come
// through RowHash (a whole frame blitted onto it); emptied when the primary
// is changed otherwise (drawn on, blitted in part, made again).
std::vector<uint64_t> shownRowHashes;
constexpr int kAuditStride = 16;
int auditPhase = 0;  // rows y with y % kAuditStride == auditPhase are compared in full

// Gives back a context still handed out, if it is still ours.
void DropContext(layer::SurfaceState& state) {
  if (state.dc == nullptr) return;
  layer::DeviceContext* dc = layer::ContextFromHandle(state.dc);
  if (dc != nullptr && dc->inUse && dc->target == &state.image) layer::ReleaseContext(state.dc);
  state.dc = nullptr;
}

void ResetChain() {
  for (layer::SurfaceState* state : {&primaryState, &backState}) {
    DropContext(*state);
    state->created = false;
    state->lost = false;
    state->clipper = nullptr;
  }
}

// Whether blits onto the surface leave the About box alone.
bool ClipsToMainWindow(const layer::SurfaceState& state) {
  return state.clipper != nullptr && state.clipper->window != nullptr &&
         state.clipper->window == layer::MainWindow();
}

// Every surface the game is handed is one of ours.
layer::Surface* AsSurface(IDirectDrawSurface* surface) {
  return static_cast<layer::Surface*>(surface);
}

void MarkChainLost() {
  primaryState.lost = true;
  backState.lost = true;
}

}  // namespace

HRESULT WINAPI DirectDrawCreate(GUID* /*driver*/, LPDIRECTDRAW* out, IUnknown* /*outer*/) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (layer::Refused(layer::Call::DirectDrawCreate) || !layer::CurrentBackend().HasDisplay()) {
    return DDERR_GENERIC;
  }
  // A fresh object: no cooperative level, no mode, no surfaces, no clippers.
  ResetChain();
  clipperCount = 0;
  directDraw.cooperativeWindow = nullptr;
  directDraw.cooperativeFlags = 0;
  directDraw.modeWidth = directDraw.modeHeight = directDraw.modeBits = 0;
  *out = &directDraw;
  return DD_OK;
}

HRESULT layer::DirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  if (layer::Refused(layer::Call::SetCooperativeLevel)) return DDERR_GENERIC;
  if (hwnd == nullptr || flags == 0) return DDERR_INVALIDPARAMS;
  // Full-screen mode is only to be had together with exclusive access.
  if ((flags & DDSCL_FULLSCREEN) != 0 && (flags & DDSCL_EXCLUSIVE) == 0) {
    return DDERR_INVALIDPARAMS;
  }
  cooperativeWindow = hwnd;
  cooperativeFlags = flags;
  return DD_OK;
}

HRESULT layer::DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
  if (layer::Refused(layer::Call::SetDisplayMode)) return DDERR_INVALIDMODE;
  layer::Backend& backend = layer::CurrentBackend();
  // 16 bits is the one depth our surfaces hold. The screen's own size keeps
  // it; another is asked of the backend, which shows that screen in the
  // window over the desktop, as a monitor would show the mode.
  const bool same = width == static_cast<DWORD>(backend.ScreenWidth()) &&
                    height == static_cast<DWORD>(backend.ScreenHeight());
  const bool fits = width >= 1 && height >= 1 && width <= kLargestMode && height <= kLargestMode;
  if (bitsPerPixel != 16 || (!same && !(fits && backend.SetScreenSize(static_cast<int>(width),
                                                                      static_cast<int>(height))))) {
    layer::Complain("the display cannot show %lu x %lu at %lu bits a pixel (it is %d x %d at 16)",
                    static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                    static_cast<unsigned long>(bitsPerPixel), backend.ScreenWidth(),
                    backend.ScreenHeight());
    return DDERR_INVALIDMODE;
  }
  // A new mode takes the surfaces' memory away, as a monitor's change does.
  if (!same && primaryState.created) MarkChainLost();
  modeWidth = width;
  modeHeight = height;
  modeBits = bitsPerPixel;
  return DD_OK;
}

HRESULT layer::DirectDraw::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                          IUnknown* outer) {
  if (surface == nullptr) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  if (layer::Refused(layer::Call::CreateSurface)) return DDERR_GENERIC;
  if (desc == nullptr || outer != nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) {
    return DDERR_INVALIDPARAMS;
  }
  // The one surface this subset makes: a primary flip chain with one back
  // buffer, which needs exclusive full-screen access.
  const DWORD chainCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  const DWORD needFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  if ((desc->dwFlags & needFlags) != needFlags || (desc->ddsCaps.dwCaps & chainCaps) != chainCaps ||
      desc->dwBackBufferCount != 1) {
    return DDERR_INVALIDPARAMS;
  }
  const DWORD exclusive = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
  if (cooperativeWindow == nullptr || (cooperativeFlags & exclusive) != exclusive) {
    return kNoExclusiveMode;
  }

  layer::Backend& backend = layer::CurrentBackend();
  const int width = modeWidth != 0 ? static_cast<int>(modeWidth) : backend.ScreenWidth();
  const int height = modeHeight != 0 ? static_cast<int>(modeHeight) : backend.ScreenHeight();
  if (width <= 0 || height <= 0) return DDERR_GENERIC;

  ResetChain();
  for (layer::SurfaceState* state : {&primaryState, &backState}) {
    state->image.Resize(width, height);  // black, as a freshly set mode shows
    state->created = true;
  }
  shownRowHashes.clear();
  *surface = &primarySurface;
  return DD_OK;
}

HRESULT layer::Surface::GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** attached) {
  if (attached == nullptr || caps == nullptr) return DDERR_INVALIDPARAMS;
  *attached = nullptr;
  if (!state->created) return DDERR_NOTINITIALIZED;
  if (layer::Refused(layer::Call::GetAttachedSurface)) return DDERR_GENERIC;
  if (!state->primary || (caps->dwCaps & DDSCAPS_BACKBUFFER) == 0) return DDERR_NOTFOUND;
  *attached = &backSurface;
  return DD_OK;
}

HRESULT layer::Surface::GetDC(HDC* hdc) {
  if (hdc == nullptr) return DDERR_INVALIDPARAMS;
  *hdc = nullptr;
  if (!state->created) return DDERR_NOTINITIALIZED;
  if (layer::Refused(state->primary ? layer::Call::PrimaryGetDC : layer::Call::BackGetDC))
    return DDERR_GENERIC;
  if (state->lost) return DDERR_SURFACELOST;
  if (state->dc != nullptr) return kDcAlreadyCreated;
  // A fresh context every time, in the default state, whatever the previous
  // holder selected or set on it.
  HDC context = layer::AcquireContext(&state->image);
  if (context == nullptr) return DDERR_GENERIC;
  state->dc = context;
  *hdc = context;
  return DD_OK;
}

HRESULT layer::Surface::ReleaseDC(HDC hdc) {
  if (!state->created) return DDERR_NOTINITIALIZED;
  if (hdc == nullptr || hdc != state->dc) return DDERR_INVALIDPARAMS;
  layer::ReleaseContext(hdc);
  state->dc = nullptr;
  // What was drawn on the primary surface is on the screen now (what
  // changed is not known: all of it).
  if (state->primary) {
    shownRowHashes.clear();
    layer::ShowPrimary(state->image);
  }
  return DD_OK;
}

HRESULT layer::DirectDraw::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
  if (clipper == nullptr) return DDERR_INVALIDPARAMS;
  *clipper = nullptr;
  if (flags != 0 || outer != nullptr) return DDERR_INVALIDPARAMS;
  if (clipperCount == static_cast<int>(sizeof clippers / sizeof clippers[0])) return DDERR_OUTOFMEMORY;
  layer::Clipper& made = clippers[clipperCount++];
  made.window = nullptr;
  *clipper = &made;
  return DD_OK;
}

HRESULT layer::Clipper::SetHWnd(DWORD /*flags*/, HWND hwnd) {
  window = hwnd;
  return DD_OK;
}

ULONG layer::Surface::Release() {
  // The chain lives while its primary does; CreateSurface makes it anew.
  if (state->primary) ResetChain();
  return 0;
}

HRESULT layer::Surface::SetClipper(LPDIRECTDRAWCLIPPER clipper) {
  if (!state->created) return DDERR_NOTINITIALIZED;
  state->clipper = static_cast<layer::Clipper*>(clipper);  // nullptr takes it off
  return DD_OK;
}

namespace {

// Why no blit from source onto the surface of this state can even be asked
// for (no source, or a surface not made), or DD_OK.
HRESULT Unusable(const layer::SurfaceState* state, const layer::Surface* source) {
  if (source == nullptr) return DDERR_INVALIDPARAMS;
  if (!state->created || !source->state->created) return DDERR_NOTINITIALIZED;
  return DD_OK;
}

// The part of a blit that both images hold: source rows top to bottom and
// columns left to right, landing at (dx, dy).
struct BlitArea {
  LONG left, top, right, bottom;
  int dx, dy;
  bool Empty() const { return right <= left || bottom <= top; }
};

BlitArea ClipBlit(const RECT& rect, LONG destX, LONG destY, const layer::Image565& from,
                  const layer::Image565& to) {
  BlitArea area;
  area.left = std::max<LONG>(rect.left, 0);
  area.top = std::max<LONG>(rect.top, 0);
  area.right = std::min<LONG>({rect.right, static_cast<LONG>(from.width),
                               rect.left + static_cast<LONG>(to.width) - destX});
  area.bottom = std::min<LONG>({rect.bottom, static_cast<LONG>(from.height),
                                rect.top + static_cast<LONG>(to.height) - destY});
  area.dx = static_cast<int>(destX + (area.left - rect.left));
  area.dy = static_cast<int>(destY + (area.top - rect.top));
  return area;
}

// A whole frame onto the primary surface: each row compared by its hash with
// the one shown, and by its pixels in the rows whose audit turn it is; the
// rows that differ are copied and flagged.
void CopyChangedRows(const layer::Image565& from, layer::Image565& to) {
  const size_t span = static_cast<size_t>(to.width) * sizeof(uint16_t);
  const bool known = shownRowHashes.size() == static_cast<size_t>(to.height);
  if (!known) shownRowHashes.assign(static_cast<size_t>(to.height), 0);
  for (int row = 0; row < to.height; ++row) {
    uint16_t* const target = to.Row(row);
    const uint16_t* const frame = from.Row(row);
    const uint64_t hash = layer::RowHash(frame, to.width);
    if (known && row % kAuditStride != auditPhase) {
      if (hash == shownRowHashes[row]) continue;
    } else if (std::memcmp(target, frame, span) == 0) {
      shownRowHashes[row] = hash;
      continue;
    }
    // The columns that changed, found while both rows are at hand, go on
    // to the backend, which then needs no copy of its own to find them.
    const int left = layer::FirstDifference(target, frame, 0, to.width);
    const int right = layer::DifferenceEnd(target, frame, left, to.width);
    std::memcpy(target, frame, span);
    shownRowHashes[row] = hash;
    changedRows[row] = 1;
    changedSpans[row] = layer::ChangedSpan{left, right};
  }
  auditPhase = (auditPhase + 1) % kAuditStride;
}

// Any other rectangle: its rows compared and copied one by one; onto the
// same image the rows may overlap, and are copied away from the overlap.
void CopyRectangle(const layer::Image565& from, layer::Image565& to, const BlitArea& area) {
  const size_t span = static_cast<size_t>(area.right - area.left) * sizeof(uint16_t);
  const bool upwards = &from == &to && area.dy > area.top;
  for (LONG row = area.top; row < area.bottom; ++row) {
    const LONG r = upwards ? area.bottom - 1 - (row - area.top) : row;
    const int targetRow = area.dy + static_cast<int>(r - area.top);
    uint16_t* const target = to.Row(targetRow) + area.dx;
    const uint16_t* const pixels = from.Row(r) + area.left;
    if (std::memcmp(target, pixels, span) == 0) continue;
    std::memmove(target, pixels, span);
    changedRows[targetRow] = 1;
    changedSpans[targetRow] = layer::ChangedSpan{area.dx, area.dx + static_cast<int>(area.right - area.left)};
  }
}

bool IsWholeFrame(const layer::SurfaceState& state, const layer::Image565& from,
                  const layer::Image565& to, const BlitArea& area) {
  return state.primary && &from != &to && from.width == to.width && from.height == to.height &&
         area.dx == 0 && area.dy == 0 && area.left == 0 && area.top == 0 && area.right == to.width &&
         area.bottom == to.height;
}

// The blit both BltFast and Blt make, once Unusable has passed: the source
// rectangle to (x, y) of the surface whose state this is.
HRESULT Blit(layer::SurfaceState* state, DWORD x, DWORD y, layer::Surface* source,
             const RECT* sourceRect) {
  // A busy blitter, or lost surface memory, as a test asks.
  const HRESULT refused = layer::RefusedBlit();
  if (refused == DDERR_SURFACELOST) MarkChainLost();
  if (refused != DD_OK) return refused;
  if (state->lost || source->state->lost) return DDERR_SURFACELOST;
  // A surface whose device context is out is locked.
  if (state->dc != nullptr || source->state->dc != nullptr) return kSurfaceBusy;

  const layer::Image565& from = source->state->image;
  layer::Image565& to = state->image;
  const RECT rect = sourceRect != nullptr ? *sourceRect : RECT{0, 0, from.width, from.height};
  if (rect.left >= rect.right || rect.top >= rect.bottom) return DDERR_INVALIDPARAMS;
  const LONG destX = static_cast<LONG>(x), destY = static_cast<LONG>(y);
  if (destX < 0 || destY < 0) return DDERR_INVALIDPARAMS;

  const BlitArea area = ClipBlit(rect, destX, destY, from, to);
  changedRows.assign(static_cast<size_t>(to.height), 0);
  changedSpans.resize(static_cast<size_t>(to.height));  // set where a row is flagged
  if (!area.Empty()) {
    if (IsWholeFrame(*state, from, to, area)) {
      CopyChangedRows(from, to);
    } else {
      if (state->primary) shownRowHashes.clear();  // a part of the primary changes
      CopyRectangle(from, to, area);
    }
  }
  if (state->primary)
    layer::ShowPrimary(to, changedRows.data(), !ClipsToMainWindow(*state), changedSpans.data());
  return DD_OK;
}

}  // namespace

HRESULT layer::Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* sourceSurface, LPRECT sourceRect,
                                DWORD /*flags*/) {
  if (state->clipper != nullptr) return kBltFastCantClip;
  layer::Surface* source = AsSurface(sourceSurface);
  if (const HRESULT unusable = Unusable(state, source); unusable != DD_OK) return unusable;
  return Blit(state, x, y, source, sourceRect);
}

HRESULT layer::Surface::Blt(LPRECT destRect, IDirectDrawSurface* sourceSurface, LPRECT sourceRect,
                            DWORD /*flags*/, LPDDBLTFX /*fx*/) {
  layer::Surface* source = AsSurface(sourceSurface);
  if (const HRESULT unusable = Unusable(state, source); unusable != DD_OK) return unusable;
  const layer::Image565& from = source->state->image;
  const RECT whole = {0, 0, state->image.width, state->image.height};
  const RECT to = destRect != nullptr ? *destRect : whole;
  const RECT rect = sourceRect != nullptr ? *sourceRect : RECT{0, 0, from.width, from.height};
  if (to.left < 0 || to.top < 0) return DDERR_INVALIDPARAMS;
  // This subset copies; it does not stretch.
  if (to.right - to.left != rect.right - rect.left || to.bottom - to.top != rect.bottom - rect.top)
    return kUnsupported;
  return Blit(state, static_cast<DWORD>(to.left), static_cast<DWORD>(to.top), source, &rect);
}

const layer::Image565& layer::SurfaceImage(const IDirectDrawSurface& surface) {
  return static_cast<const layer::Surface&>(surface).state->image;
}

HRESULT layer::Surface::Restore() {
  if (!state->created) return DDERR_NOTINITIALIZED;
  // Surfaces made for another mode stay lost: they are made again.
  if (directDraw.modeWidth != 0 && (primaryState.image.width != static_cast<int>(directDraw.modeWidth) ||
                                    primaryState.image.height != static_cast<int>(directDraw.modeHeight)))
    return kWrongMode;
  // Restoring either surface of the chain brings back the whole chain; the
  // content of restored surfaces is undefined, and the game redraws it whole.
  primaryState.lost = false;
  backState.lost = false;
  return DD_OK;
}
