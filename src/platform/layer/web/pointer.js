// The page's pointer and fingers in game pixels: plain functions of a
// placement (VardholmLayout.place), shared by the page (web.js) and the
// tests under Node.
(function(root, make) {
  'use strict';
  var api = make();
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.VardholmPointer = api;
  }
})(typeof self !== 'undefined' ? self : this, function() {
  'use strict';

  // CSS pixels the game's pointer stands above a finger that aims or drags:
  // a fingertip covers some 40 of them, so the cursor (24 on a phone) shows
  // whole above it.
  var FINGER_LIFT = 48;
  // A finger that moves no farther than this (CSS pixels) from where it
  // went down is a tap, which clicks where it touched.
  var TAP_SLOP = 12;

  // The game pixel under a point of the page (CSS pixels), kept on the
  // screen. The small allowance keeps a point on a pixel's edge in that
  // pixel when the scale is a fraction that floats cannot hold.
  function gamePoint(x, y, shown, screen) {
    var gx = Math.floor((x - shown.left) * screen.width / shown.width + 1e-7);
    var gy = Math.floor((y - shown.top) * screen.height / shown.height + 1e-7);
    return {x: Math.max(0, Math.min(screen.width - 1, gx)), y: Math.max(0, Math.min(screen.height - 1, gy))};
  }

  // One finger's path: the point of the page where the game's pointer
  // stands for it. While the game aims (it confines the pointer) the
  // pointer stands FINGER_LIFT above the finger from the start; otherwise a
  // tap points where it touched and a drag lifts the pointer above the
  // finger once it has moved past TAP_SLOP, so that the finger hides
  // nothing of what it drags to. Lifting the finger clicks where the
  // pointer stands.
  function Finger(x, y, aiming) {
    this.startX = x;
    this.startY = y;
    this.lifted = !!aiming;
    this.x = x;
    this.y = y;
  }
  Finger.prototype.move = function(x, y) {
    if (!this.lifted && Math.abs(x - this.startX) + Math.abs(y - this.startY) > TAP_SLOP) this.lifted = true;
    this.x = x;
    this.y = y;
  };
  Finger.prototype.point = function() {
    return {x: this.x, y: this.lifted ? this.y - FINGER_LIFT : this.y};
  };

  return {FINGER_LIFT: FINGER_LIFT, TAP_SLOP: TAP_SLOP, gamePoint: gamePoint, Finger: Finger};
});
