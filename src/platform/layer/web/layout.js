// Where the game's screen comes from and where its picture goes: plain
// functions of the page's size, with no document in them, so that the page
// (web.js) and the tests under Node share them.
//
// A view is the page as the layout reads it: its size in CSS pixels
// (fractions and all, as a zoom gives them), the device pixels a CSS pixel
// spans, the page's size in device pixels where the browser tells it
// (devicePixelContentBoxSize), where its usable part starts (the safe
// area's top left corner, CSS pixels) and whether the pointer is a finger:
//   {width, height, ratio, deviceWidth, deviceHeight, left, top, coarse}
// A screen is the game's: {width, height, scale}, scale the device pixels a
// game pixel spans as chosen, or 0 for a screen made to fill the page at a
// fraction of a device pixel.
(function(root, make) {
  'use strict';
  var api = make();
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.VardholmLayout = api;
  }
})(typeof self !== 'undefined' ? self : this, function() {
  'use strict';

  var MIN_WIDTH = 640, MIN_HEIGHT = 480;
  // The share of what a smooth fit shows that whole-pixel blocks may give
  // up before the picture is scaled smoothly instead.
  var WHOLE_SHARE = 0.8;
  // Below this share of the page a screen fits the page badly: it is
  // chosen again where the game can take a new one.
  var FILL_SHARE = 0.8;
  // CSS pixels a game pixel must span under a finger: a 32-pixel cell is
  // then at least 24 CSS pixels, a fingertip's width.
  var FINGER_PIXEL = 0.75;

  // The page's size in whole device pixels.
  function devicePixels(view) {
    var ratio = view.ratio || 1;
    return {
      width: view.deviceWidth > 0 ? view.deviceWidth : Math.round(view.width * ratio),
      height: view.deviceHeight > 0 ? view.deviceHeight : Math.round(view.height * ratio),
    };
  }

  // The whole-number scale a desktop of this pixel ratio has (96 dots an
  // inch a step), lowered while it would leave the game under 640 x 480.
  function desktopScale(ratio, width, height) {
    var scale = Math.max(1, Math.floor(Math.round(ratio * 96) / 96));
    while (scale > 1 && (width / scale < MIN_WIDTH || height / scale < MIN_HEIGHT)) --scale;
    return scale;
  }

  // The game's screen for a page, as at start: each game pixel a block of
  // the desktop's scale, never under 640 x 480 (a smaller page shows it
  // scaled down). Under a finger a game pixel spans at least 3/4 of a CSS
  // pixel: where whole blocks would be smaller (a phone's small, dense
  // screen), the screen is the page's shape at that size, scaled to fill it.
  function chooseScreen(view) {
    var device = devicePixels(view), ratio = view.ratio || 1;
    var scale = desktopScale(ratio, device.width, device.height);
    if (view.coarse && scale < FINGER_PIXEL * ratio) {
      var cssWidth = device.width / ratio, cssHeight = device.height / ratio;
      var height = Math.max(MIN_HEIGHT, Math.floor(cssHeight / FINGER_PIXEL));
      var width = Math.max(MIN_WIDTH, Math.floor(height * cssWidth / cssHeight + 1e-9));
      return {width: width, height: height, scale: 0};
    }
    var w = Math.floor(device.width / scale), h = Math.floor(device.height / scale);
    if (w < MIN_WIDTH || h < MIN_HEIGHT) return {width: Math.max(MIN_WIDTH, w), height: Math.max(MIN_HEIGHT, h), scale: 0};
    return {width: w, height: h, scale: scale};
  }

  // Where the picture of a screen goes in a view: whole, centred, its size
  // and edges on whole device pixels. Each game pixel is a block of whole
  // device pixels unless such blocks show less than 4/5 of what a smooth
  // fit shows (or none fits, or the screen was made to be scaled): then the
  // picture is scaled smoothly to fill the page's width or height.
  // CSS values are the device values over the ratio.
  function place(screen, view) {
    var device = devicePixels(view), ratio = view.ratio || 1;
    var fit = Math.min(device.width / screen.width, device.height / screen.height);
    var block = Math.floor(fit + 1e-9);
    var smooth = !screen.scale || block < 1 || block * block < WHOLE_SHARE * fit * fit;
    var width, height;
    if (smooth) {
      // The side that fills the page exactly, the other by the screen's shape.
      if (device.width / screen.width <= device.height / screen.height) {
        width = device.width;
        height = Math.min(device.height, Math.round(screen.height * device.width / screen.width));
      } else {
        height = device.height;
        width = Math.min(device.width, Math.round(screen.width * device.height / screen.height));
      }
    } else {
      width = screen.width * block;
      height = screen.height * block;
    }
    width = Math.max(1, width);
    height = Math.max(1, height);
    var left = Math.max(0, Math.floor((device.width - width) / 2)) + Math.round((view.left || 0) * ratio);
    var top = Math.max(0, Math.floor((device.height - height) / 2)) + Math.round((view.top || 0) * ratio);
    return {
      device: {left: left, top: top, width: width, height: height},
      left: left / ratio, top: top / ratio, width: width / ratio, height: height / ratio,
      smooth: smooth,
      block: smooth ? width / screen.width : block,  // device pixels a game pixel
      fill: width * height / (device.width * device.height),
    };
  }

  // Whether a screen fits a view badly: by its shape, the picture leaves
  // more than a fifth of the page empty even when scaled to fill it, or,
  // under a finger, its cells are smaller than a fingertip.
  function fitsBadly(screen, view) {
    var device = devicePixels(view), ratio = view.ratio || 1;
    var fit = Math.min(device.width / screen.width, device.height / screen.height);
    var fill = fit * fit * screen.width * screen.height / (device.width * device.height);
    // A game pixel's CSS size as placed; the side the fit fills is exact.
    var cssPixel = fit / ratio;
    return fill < FILL_SHARE || (!!view.coarse && cssPixel < FINGER_PIXEL - 1e-9);
  }

  // Whether to ask for the device to be turned: under a finger, a page
  // held upright whose width cannot hold 640 game pixels of a fingertip's
  // size (a phone; an upright tablet plays).
  function asksToTurn(view) {
    return !!view.coarse && view.height > view.width && view.width < MIN_WIDTH * FINGER_PIXEL;
  }

  return {
    MIN_WIDTH: MIN_WIDTH, MIN_HEIGHT: MIN_HEIGHT, FINGER_PIXEL: FINGER_PIXEL,
    devicePixels: devicePixels, desktopScale: desktopScale, chooseScreen: chooseScreen, place: place,
    fitsBadly: fitsBadly, asksToTurn: asksToTurn,
  };
});
