// The pointer: its position, its confinement and its shape.
//
// The backend holds the live pointer. Confinement is ours: the rectangle is
// kept here, the pointer is warped into it when it is set, whenever a mouse
// event shows it outside, and before every read, so GetCursorPos never
// reports a point outside it. While another window has the focus the
// pointer is the other window's: the rectangle is kept but not enforced
// (a browser's pointer lock ends the same way), until the focus returns.
#include <algorithm>

#include "layer/core/backend.h"
#include "layer/user/cursor.h"
#include "layer/user/resources.h"

namespace layer {

namespace {

struct CursorState {
  bool confined = false;
  bool unfocused = false;  // another window has the focus: the confinement waits
  RECT clip = {0, 0, 0, 0};  // left and top inclusive, right and bottom exclusive
  // The last warp into the rectangle: where to, and where the pointer landed.
  bool warped = false;
  POINT warpTarget = {0, 0};
  POINT warpLanded = {0, 0};
  bool shapeSet = false;     // SetCursor called since the start
  HCURSOR shape = nullptr;
};

CursorState state;

RECT ScreenRect() {
  Backend& backend = CurrentBackend();
  return RECT{0, 0, backend.ScreenWidth(), backend.ScreenHeight()};
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

POINT Clamp(POINT p, const RECT& r) {
  p.x = std::min(std::max(p.x, r.left), r.right - 1);
  p.y = std::min(std::max(p.y, r.top), r.bottom - 1);
  return p;
}

}  // namespace

POINT ConfinedPoint(POINT point) { return state.confined ? Clamp(point, state.clip) : point; }

void EnforceConfinement() {
  if (!state.confined || state.unfocused) return;
  Backend& backend = CurrentBackend();
  const POINT p = backend.PointerPosition();
  const POINT q = Clamp(Clamp(p, state.clip), ScreenRect());
  if (q.x == p.x && q.y == p.y) return;
  // Where the last warp to the same point landed short of it, the display's
  // screen ends there (it shrank under the rectangle): that is as near as
  // the pointer can come, and warping again would only repeat it.
  if (state.warped && Same(q, state.warpTarget) && Same(p, state.warpLanded)) return;
  backend.WarpPointer(q.x, q.y);
  state.warped = true;
  state.warpTarget = q;
  state.warpLanded = backend.PointerPosition();
}

void ReleaseConfinement() {
  if (state.confined && !state.unfocused) CurrentBackend().ConfinePointer(nullptr);
  state.confined = false;
}

void FocusChanged(bool focused) {
  if (focused == !state.unfocused) return;
  state.unfocused = !focused;
  if (!state.confined) return;
  CurrentBackend().ConfinePointer(focused ? &state.clip : nullptr);
  EnforceConfinement();
}

void ResetCursorState() { state = CursorState{}; }

}  // namespace layer

using namespace layer;

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (point == nullptr) return FALSE;
  EnforceConfinement();
  // A backend may take a moment to show a warp; the answer is inside anyway.
  *point = ConfinedPoint(CurrentBackend().PointerPosition());
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  const POINT p = ConfinedPoint(Clamp(POINT{x, y}, ScreenRect()));
  CurrentBackend().WarpPointer(p.x, p.y);
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
  const RECT screen = ScreenRect();
  if (rect == nullptr) {
    ReleaseConfinement();
    return TRUE;
  }
  RECT r;
  r.left = std::max(rect->left, screen.left);
  r.top = std::max(rect->top, screen.top);
  r.right = std::min(rect->right, screen.right);
  r.bottom = std::min(rect->bottom, screen.bottom);
  const bool wholeScreen = r.left == screen.left && r.top == screen.top &&
                           r.right == screen.right && r.bottom == screen.bottom;
  // Nothing left of the rectangle on the screen frees the pointer as well.
  if (wholeScreen || r.left >= r.right || r.top >= r.bottom) {
    ReleaseConfinement();
    return TRUE;
  }
  state.confined = true;
  state.clip = r;
  if (!state.unfocused) CurrentBackend().ConfinePointer(&state.clip);
  EnforceConfinement();
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  const HCURSOR previous = state.shapeSet ? state.shape : IconHandle(ArrowCursor());
  state.shapeSet = true;
  state.shape = cursor;
  const IconImage* image = IconFromHandle(cursor);
  // No cursor (a load that failed leaves none) means no pointer over the
  // window; the arrow, an image without pixels, is the backend's own.
  if (image == nullptr) {
    CurrentBackend().HideCursor();
    return previous;
  }
  CurrentBackend().ShowCursorImage(image == ArrowCursor() || image->width == 0 ? nullptr : image);
  return previous;
}
