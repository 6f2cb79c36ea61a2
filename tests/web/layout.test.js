// The page's layout rules under Node: the screen chosen for a page, where
// its picture goes at every size, zoom and pixel ratio, and when a screen
// fits the page badly.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const layout = require('../../src/platform/layer/web/layout.js');

// A page of a window `device` pixels across and down at a browser zoom:
// the CSS size a zoom gives is the device size over the zoom, fractions and all.
function zoomed(deviceWidth, deviceHeight, zoom, extra) {
  return Object.assign({width: deviceWidth / zoom, height: deviceHeight / zoom, ratio: zoom}, extra || {});
}

test('the screen chosen for a page', () => {
  // [what, view, screen as {width, height, scale}]
  const cases = [
    ['a desktop window', {width: 1024, height: 768, ratio: 1}, [1024, 768, 1]],
    ['ratio 2, room for 640 x 480 at 2', {width: 640, height: 480, ratio: 2}, [640, 480, 2]],
    ['ratio 2 lowered to 1 to keep 480 rows', {width: 640, height: 400, ratio: 2}, [1280, 800, 1]],
    ['ratio 1.25 is scale 1', {width: 800, height: 600, ratio: 1.25}, [1000, 750, 1]],
    ['ratio 1.5 is scale 1', {width: 800, height: 600, ratio: 1.5}, [1200, 900, 1]],
    ['ratio 2.625 is scale 2', {width: 800, height: 600, ratio: 2.625}, [1050, 787, 2]],
    ['a desktop window under 640 x 480', {width: 600, height: 400, ratio: 1}, [640, 480, 0]],
    ['a narrow desktop window', {width: 1200, height: 400, ratio: 1}, [1200, 480, 0]],
    ['a tiny page', {width: 1, height: 1, ratio: 1}, [640, 480, 0]],
    ['zoom 67 %', zoomed(1000, 700, 0.67), [1000, 700, 1]],
    ['zoom 90 %', zoomed(1000, 700, 0.9), [1000, 700, 1]],
    ['zoom 125 %', zoomed(1000, 700, 1.25), [1000, 700, 1]],
    ['zoom 150 %', zoomed(1000, 700, 1.5), [1000, 700, 1]],
    ['zoom 200 %', zoomed(1000, 700, 2), [1000, 700, 1]],
    ['device pixels as the browser tells them', {width: 819.19, height: 614.41, ratio: 1.25, deviceWidth: 1024,
                                                 deviceHeight: 768}, [1024, 768, 1]],
    ['a phone in landscape', {width: 844, height: 390, ratio: 3, coarse: true}, [1125, 520, 0]],
    ['a phone upright', {width: 390, height: 844, ratio: 3, coarse: true}, [640, 1125, 0]],
    ['a tablet in landscape', {width: 1180, height: 820, ratio: 2, coarse: true}, [1180, 820, 2]],
    ['a tablet upright', {width: 768, height: 1024, ratio: 2, coarse: true}, [768, 1024, 2]],
    ['a small tablet upright', {width: 600, height: 960, ratio: 1.5, coarse: true}, [800, 1280, 0]],
    ['a touch laptop', {width: 1366, height: 768, ratio: 1, coarse: true}, [1366, 768, 1]],
  ];
  for (const [what, view, [width, height, scale]] of cases) {
    assert.deepEqual(layout.chooseScreen(view), {width, height, scale}, what);
  }
});

// What every placement must be: whole device pixels, inside the page,
// centred, the screen's shape, whole blocks or a smooth fit of one side.
function checkPlacement(what, screen, view) {
  const shown = layout.place(screen, view);
  const page = layout.devicePixels(view);
  const d = shown.device, ratio = view.ratio;
  const offX = Math.round((view.left || 0) * ratio), offY = Math.round((view.top || 0) * ratio);
  for (const k of ['left', 'top', 'width', 'height']) {
    assert.ok(Number.isInteger(d[k]), `${what}: device ${k} ${d[k]} is not whole`);
    assert.ok(Math.abs(shown[k] * ratio - d[k]) < 1e-6, `${what}: CSS ${k} ${shown[k]} is not ${d[k]} device pixels`);
  }
  assert.ok(d.left >= offX && d.top >= offY && d.left + d.width <= offX + page.width &&
            d.top + d.height <= offY + page.height, `${what}: the picture ${JSON.stringify(d)} leaves the page`);
  assert.ok(Math.abs(2 * (d.left - offX) + d.width - page.width) <= 1 &&
            Math.abs(2 * (d.top - offY) + d.height - page.height) <= 1, `${what}: not centred: ${JSON.stringify(d)}`);
  const fit = Math.min(page.width / screen.width, page.height / screen.height);
  if (shown.smooth) {
    assert.ok(d.width === page.width || d.height === page.height, `${what}: a smooth picture fills neither side`);
    assert.ok(Math.abs(d.width / screen.width - d.height / screen.height) <= 1 / Math.min(screen.width, screen.height) + 1e-9,
              `${what}: the picture is stretched: ${JSON.stringify(d)}`);
  } else {
    assert.ok(Number.isInteger(shown.block) && shown.block >= 1, `${what}: blocks of ${shown.block}`);
    assert.deepEqual([d.width, d.height], [screen.width * shown.block, screen.height * shown.block], what);
    assert.equal(shown.block, Math.floor(fit + 1e-9), `${what}: not the largest block that fits`);
    assert.ok(shown.block * shown.block >= 0.8 * fit * fit, `${what}: whole blocks that leave too much empty`);
  }
  return shown;
}

test('every placement is whole, inside, centred and at the screen\'s shape', () => {
  const pages = [[1024, 768], [1000, 700], [1280, 800], [1920, 1080], [1366, 768], [600, 400], [844, 390],
                 [390, 844], [2560, 1440], [777, 555], [641, 481], [1, 1]];
  const zooms = [0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3];
  const screens = [[1024, 768, 1], [640, 480, 2], [1272, 653, 1], [1125, 520, 0], [640, 1125, 0], [1920, 1080, 1]];
  let placed = 0;
  for (const [w, h] of pages) {
    for (const zoom of zooms) {
      const views = [zoomed(w, h, zoom), zoomed(w, h, zoom, {left: 17 / zoom, top: 3 / zoom})];
      for (const view of views) {
        for (const [sw, sh, scale] of screens.concat([Object.values(layout.chooseScreen(view))])) {
          checkPlacement(`${sw}x${sh}/${scale} on ${w}x${h} at ${zoom}${view.left ? ' inset' : ''}`,
                         {width: sw, height: sh, scale}, view);
          ++placed;
        }
      }
    }
  }
  assert.ok(placed > 1000);
});

test('placements the page meets', () => {
  // [what, screen, view, {fields of the placement}]
  const cases = [
    ['the chosen screen at 100 %', [1000, 700, 1], zoomed(1000, 700, 1), {left: 0, top: 0, smooth: false, block: 1}],
    ['the same window at 67 %', [1000, 700, 1], zoomed(1000, 700, 0.67), {left: 0, top: 0, smooth: false, block: 1}],
    ['at 90 %', [1000, 700, 1], zoomed(1000, 700, 0.9), {left: 0, top: 0, smooth: false, block: 1}],
    ['at 125 %', [1000, 700, 1], zoomed(1000, 700, 1.25), {left: 0, top: 0, smooth: false, block: 1}],
    ['at 150 %', [1000, 700, 1], zoomed(1000, 700, 1.5), {left: 0, top: 0, smooth: false, block: 1}],
    ['at 200 %', [1000, 700, 1], zoomed(1000, 700, 2), {left: 0, top: 0, smooth: false, block: 1}],
    ['a larger window keeps blocks that fill 4/5', [1024, 768, 1], {width: 1300, height: 800, ratio: 1},
     {smooth: false, block: 1, left: 138, top: 16}],
    ['full screen after a 1272 x 653 window', [1272, 653, 1], {width: 1920, height: 1080, ratio: 1},
     {smooth: true, left: 0, width: 1920}],
    ['ratio 2, twice the blocks would show too little', [1024, 768, 1], {width: 1400, height: 900, ratio: 2},
     {smooth: true, height: 900}],
    ['blocks of 2 where they fill', [640, 480, 2], {width: 660, height: 490, ratio: 2},
     {smooth: false, block: 2, left: 10, top: 5}],
    ['a screen made to be scaled', [1125, 520, 0], {width: 844, height: 390, ratio: 3}, {smooth: true, height: 390}],
    ['a window under 640 x 480 shows 640 x 480 scaled down', [640, 480, 0], {width: 600, height: 400, ratio: 1},
     {smooth: true, left: 33, top: 0, width: 533, height: 400}],
    ['inside the safe area', [1125, 520, 0], {width: 800, height: 390, left: 44, ratio: 3},
     {smooth: true, left: 44, top: 10}],
  ];
  for (const [what, [width, height, scale], view, want] of cases) {
    const shown = checkPlacement(what, {width, height, scale}, view);
    for (const k of Object.keys(want)) {
      assert.ok(Math.abs(shown[k] - want[k]) < 1e-6 || shown[k] === want[k], `${what}: ${k} is ${shown[k]}, wanted ${want[k]}`);
    }
  }
});

test('full screen fills four fifths of the screen', () => {
  // A window's screen, then the same page full screen.
  for (const [w, h] of [[1280, 800], [1272, 653], [1366, 768], [1024, 600], [1600, 900]]) {
    const screen = layout.chooseScreen({width: w, height: h, ratio: 1});
    const shown = layout.place(screen, {width: 1920, height: 1080, ratio: 1});
    assert.ok(shown.fill >= 0.8, `a ${w} x ${h} screen fills ${shown.fill} of 1920 x 1080`);
    assert.equal(layout.fitsBadly(screen, {width: 1920, height: 1080, ratio: 1}), false, `${w} x ${h}`);
  }
});

test('screens that fit the page badly, and asking to turn', () => {
  const phoneUp = {width: 390, height: 844, ratio: 3, coarse: true};
  const phone = {width: 844, height: 390, ratio: 3, coarse: true};
  const tabletUp = {width: 820, height: 1180, ratio: 2, coarse: true};
  const tablet = {width: 1180, height: 820, ratio: 2, coarse: true};
  // [what, screen chosen on one page, the page now, fits badly, asks to turn]
  const cases = [
    ['a phone opened upright, turned', phoneUp, phone, true, false],
    ['a phone opened in landscape, turned upright', phone, phoneUp, true, true],
    ['a phone as opened upright', phoneUp, phoneUp, true, true],
    ['a phone as opened', phone, phone, false, false],
    ['a tablet opened upright, turned', tabletUp, tablet, true, false],
    ['a tablet opened in landscape, turned upright', tablet, tabletUp, true, false],
    ['a tablet as opened upright', tabletUp, tabletUp, false, false],
    ['a desktop window made larger', {width: 1024, height: 768, ratio: 1}, {width: 1920, height: 1080, ratio: 1}, true, false],
    ['a desktop window made a little larger', {width: 1024, height: 768, ratio: 1}, {width: 1300, height: 800, ratio: 1}, false, false],
    ['a desktop window made smaller', {width: 1024, height: 768, ratio: 1}, {width: 800, height: 600, ratio: 1}, false, false],
    ['a zoom', {width: 1000, height: 700, ratio: 1}, zoomed(1000, 700, 1.5), false, false],
    // Under 640 x 480 the screen is held at that size: chosen again it is
    // the same, so the page keeps it.
    ['a tall desktop window', {width: 1024, height: 768, ratio: 1}, {width: 500, height: 900, ratio: 1}, true, false, true],
  ];
  for (const [what, opened, now, bad, turn, held] of cases) {
    const screen = layout.chooseScreen(opened);
    assert.equal(layout.fitsBadly(screen, now), bad, `${what}: fits badly`);
    assert.equal(layout.asksToTurn(now), turn, `${what}: asks to turn`);
    // A screen chosen for the page as it is never fits it badly, but on
    // a page that asks to be turned (which therefore chooses no new one)
    // or one held at 640 x 480.
    assert.equal(layout.fitsBadly(layout.chooseScreen(now), now), turn || !!held, `${what}: the new screen`);
  }
  // A phone turned plays at cells of a fingertip.
  const turned = layout.chooseScreen(phone), shown = layout.place(turned, phone);
  assert.ok(32 * shown.height / turned.height >= 24 - 1e-9, 'the turned phone\'s cells');
});
