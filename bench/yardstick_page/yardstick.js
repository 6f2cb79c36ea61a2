// The yardstick page: no game, only what any page that shows the game's
// frames must do. It holds a canvas of the game's screen and an RGBA image
// of it, and 20 times a second it changes the pixels of a tick's bands of
// changed rows (a new grey each tick, so the browser cannot skip them) and
// puts each band on the canvas with putImageData, as the game's page does.
// The bands are the game's own, recorded from its page in one state
// (bench/web_budget.py --beside-yardstick), replayed in a loop.
//
// With `drawing`, each tick also does the work the game's drawing order
// makes any plain layer do (bench/yardstick_work.h, at the page's size):
// 2.5 frames of 16-bit pixels written and one read.
//
//   yardstick.play(width, height, ticks, drawing)
//                                          ticks: per tick, a list of
//                                          left, top, right, bottom of
//                                          each band, or null for the
//                                          whole frame
//   yardstick.stop()
//   yardstick.ticks, yardstick.busyMs     ticks made and the time they took
(function() {
  'use strict';

  var PERIOD_MS = 50;
  var timer = 0;

  var yardstick = window.yardstick = {ticks: 0, busyMs: 0, width: 0, height: 0};

  yardstick.stop = function() {
    clearTimeout(timer);
    timer = 0;
  };

  // One tick of a plain layer's drawing into two frames; returns what was
  // read, kept by the caller so that the work cannot be dropped.
  var drawn = function(back, front, shade) {
    back.fill(shade);
    front.fill(shade);
    back.fill(shade + 1, 0, back.length >> 1);
    var sum = 0;
    for (var i = 0; i < back.length; ++i) sum += back[i];
    return sum + front[shade % front.length];
  };

  yardstick.play = function(width, height, ticks, drawing) {
    yardstick.stop();
    var canvas = document.getElementById('screen');
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    yardstick.width = width;
    yardstick.height = height;
    var context = canvas.getContext('2d', {alpha: false, desynchronized: true});
    var bytes = new Uint8ClampedArray(width * height * 4);
    var image = new ImageData(bytes, width, height);
    var pixels = new Uint32Array(bytes.buffer);
    pixels.fill(0xFF000000);
    context.putImageData(image, 0, 0);
    var at = 0, grey = 0, due = performance.now() + PERIOD_MS;
    var back = drawing ? new Uint16Array(width * height) : null;
    var front = drawing ? new Uint16Array(width * height) : null;
    yardstick.kept = 0;

    var tick = function() {
      var start = performance.now();
      var bands = ticks.length ? ticks[at] : [];
      at = (at + 1) % Math.max(1, ticks.length);
      grey = (grey + 1) & 0xFF;
      var colour = (0xFF000000 | grey * 0x010101) >>> 0;
      if (drawing) yardstick.kept = drawn(back, front, grey);
      if (bands === null) {
        pixels.fill(colour);
        context.putImageData(image, 0, 0);
      } else {
        for (var i = 0; i + 3 < bands.length; i += 4) {
          var left = bands[i], top = bands[i + 1], right = bands[i + 2], bottom = bands[i + 3];
          for (var y = top; y < bottom; ++y) pixels.fill(colour, y * width + left, y * width + right);
          context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
        }
      }
      yardstick.ticks++;
      var now = performance.now();
      yardstick.busyMs += now - start;
      // As the game's timer: each tick one period after the last was due,
      // a late one delaying only itself, none made up.
      due = Math.max(due + PERIOD_MS, now);
      timer = setTimeout(tick, due - now);
    };
    timer = setTimeout(tick, PERIOD_MS);
  };
})();
