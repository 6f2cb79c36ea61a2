// The page's pointer rules under Node: a point of the page to the game
// pixel under it, at every zoom and pixel ratio, and a finger's pointer.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const layout = require('../../src/platform/layer/web/layout.js');
const pointer = require('../../src/platform/layer/web/pointer.js');

test('a point of the page is the game pixel under it', () => {
  const views = [
    {width: 1024, height: 768, ratio: 1}, {width: 1000 / 0.67, height: 700 / 0.67, ratio: 0.67},
    {width: 1000 / 0.9, height: 700 / 0.9, ratio: 0.9}, {width: 800, height: 560, ratio: 1.25},
    {width: 1000 / 1.5, height: 700 / 1.5, ratio: 1.5}, {width: 700, height: 520, ratio: 1.5},
    {width: 1400, height: 900, ratio: 2}, {width: 844, height: 390, ratio: 3, coarse: true},
    {width: 600, height: 400, ratio: 1}, {width: 800, height: 390, left: 44, ratio: 3},
  ];
  for (const view of views) {
    for (const screen of [layout.chooseScreen(view), {width: 1024, height: 768, scale: 1}]) {
      const shown = layout.place(screen, view);
      const fx = shown.width / screen.width, fy = shown.height / screen.height;
      const what = `${screen.width}x${screen.height} on ${JSON.stringify(view)}`;
      for (const x of [0, 1, 2, 3, 7, screen.width >> 1, screen.width - 2, screen.width - 1]) {
        for (const y of [0, 1, 5, screen.height >> 1, screen.height - 1]) {
          // The pixel's centre, its top left corner, and just inside its bottom right.
          for (const [px, py] of [[x + 0.5, y + 0.5], [x, y], [x + 0.999, y + 0.999]]) {
            const got = pointer.gamePoint(shown.left + px * fx, shown.top + py * fy, shown, screen);
            assert.deepEqual(got, {x, y}, `${what}: the point at ${px}, ${py}`);
          }
        }
      }
      // Beyond the picture: the nearest edge pixel.
      assert.deepEqual(pointer.gamePoint(shown.left - 50, shown.top + shown.height + 50, shown, screen),
                       {x: 0, y: screen.height - 1}, what);
      assert.deepEqual(pointer.gamePoint(shown.left + shown.width, shown.top - 1, shown, screen),
                       {x: screen.width - 1, y: 0}, what);
    }
  }
});

test('a finger\'s pointer', () => {
  const lift = pointer.FINGER_LIFT, slop = pointer.TAP_SLOP;
  // [what, aiming, the finger's path (down, then moves), the pointer at the end]
  const cases = [
    ['a tap points where it touched', false, [[100, 200]], [100, 200]],
    ['a tap that slid within the slop', false, [[100, 200], [100 + slop, 200]], [100 + slop, 200]],
    ['a drag lifts the pointer', false, [[100, 200], [100 + slop + 1, 200]], [101 + slop, 200 - lift]],
    ['a drag up and down', false, [[100, 200], [100, 230], [100, 200]], [100, 200 - lift]],
    ['diagonal past the slop', false, [[100, 200], [107, 206]], [107, 206 - lift]],
    ['aiming lifts at once', true, [[300, 300]], [300, 300 - lift]],
    ['aiming drags above the finger', true, [[300, 300], [320, 280]], [320, 280 - lift]],
  ];
  for (const [what, aiming, path, want] of cases) {
    const f = new pointer.Finger(path[0][0], path[0][1], aiming);
    for (const [x, y] of path.slice(1)) f.move(x, y);
    assert.deepEqual(f.point(), {x: want[0], y: want[1]}, what);
  }
  // On a phone the cursor (24 CSS pixels) stands wholly above a fingertip.
  assert.ok(lift >= 40 && lift <= 64, `a lift of ${lift} CSS pixels`);
});
