// The page's side of the browser backend (web_backend.cpp): the canvas, the
// input queue, the pointer, the cursor, sounds and the end page.
//
// Input is only queued here; the program takes it when it asks (web_poll_event)
// and nothing calls into the program from a handler. web_wait hands control
// to the browser until input arrives or the time is up, and while the page
// is hidden it waits for the page to show again: no ticks run unseen.
//
// The rules themselves are plain functions in the page's other scripts,
// which the tests run under Node: the game's screen and where its picture
// goes (layout.js), pointer and finger positions (pointer.js), and which
// keys the page keeps from the browser (keys.js).
//
// The game's screen is chosen at start from the page's size. The canvas is
// laid out whole in the page's safe area at every resize, zoom or turn
// (Web.layout), and every pointer and touch position maps back through that
// layout. Where the page takes a shape the screen fits badly (a phone
// turned, a window made much larger), the screen is chosen again by
// starting the program anew, at a moment that loses nothing: at once while
// the program has had no press since it started, or at the first press
// after the pointer's confinement has ended (the match is over). Until then
// the picture stays whole, and the page says once that the new shape
// applies from the next match.
//
// While the game confines the pointer, the page asks for the pointer lock:
// the real pointer is then hidden and held by the browser, and the page
// moves a pointer of its own by the mouse's motion, kept inside the
// confinement, so that the game can also move it (SetCursorPos). Where the
// browser refuses the lock (or the page is opened with ?nolock) the real
// pointer stays, and the layer keeps the point it reads inside the
// confinement. Touch never takes the lock: a finger moves the game's
// pointer, and lifting it clicks there.
//
// The game's cursor is drawn on a small canvas of its own that follows the
// pointer, since a strict content policy refuses cursor pictures made by
// the page.
mergeInto(LibraryManager.library, {
  $Web: {
    canvas: null,
    context: null,
    width: 1024,       // the game's screen, in game pixels
    height: 768,
    scale: 1,          // device pixels a game pixel spans as chosen at start; 0: fitted to the page
    shown: null,       // where the picture stands (VardholmLayout.place)
    deviceBox: null,   // the safe area's size in device pixels, where the browser tells it
    pressed: false,    // whether a press has reached the program since it started
    confined: false,   // whether the game has confined the pointer since it started
    reshape: false,    // whether the page wants a new screen at the next moment that can take it
    own: null,         // the screen the page chose for itself
    sockets: 0,        // the program's sockets (sockets.js), and when it last closed one
    socketClosedAt: null,  // never
    forced: false,     // whether the screen is another's size (web_set_screen_size)
    told: false,       // whether the page has said that the new shape waits for the next match
    path: null,        // the finger's path (VardholmPointer.Finger) while it is down
    queue: [],
    pointer: {x: 512, y: 384},
    exact: {x: 512.5, y: 384.5},  // the pointer with the motion's fractions, while locked
    clip: null,        // the confinement, {left, top, right, bottom}, or null
    locked: false,     // whether the page holds the pointer lock
    lockAllowed: true,
    touch: false,      // whether the latest press came from a finger
    finger: null,      // the identifier of the touch that moves the pointer
    dialog: false,     // whether the About box is open
    over: false,       // whether the mouse is over the canvas
    coarse: false,     // whether the page's pointer is a finger
    shape: null,       // the game's cursor: {picture, x, y} (its hotspot), or null
    waking: null,      // ends the current wait, while there is one
    running: 0,        // when the program last woke from a wait
    image: null,       // the frame's pixels, a view of the program's memory
    record: null,      // the bands of the presents being recorded, for the benchmark
    cursors: {},
    audio: null,
    playing: {},       // name: the sources that play it
    kinds: null,       // the layer's input kinds by name (web_start)
    keyNames: {},      // the layer's virtual keys by the browser's names (web_name_key)

    push: function(event) {
      var queue = Web.queue;
      // Moves between two reads of the queue count only where they end.
      var move = Web.kinds.mouseMove;
      if (event[0] === move && queue.length && queue[queue.length - 1][0] === move) {
        queue[queue.length - 1] = event;
      } else if (queue.length < 256) {
        queue.push(event);
      }
      if (Web.waking) Web.waking();
    },

    // The page as the layout reads it: the safe area's box (#safe, placed by
    // the style sheet inside env(safe-area-inset-*)), its size in device
    // pixels where the browser has told it for this very size, and whether
    // the pointer is a finger.
    readView: function() {
      var ratio = window.devicePixelRatio || 1;
      var safe = document.getElementById('safe');
      var box = (safe || document.documentElement).getBoundingClientRect();
      var width = box.width || window.innerWidth, height = box.height || window.innerHeight;
      var view = {width: width, height: height, left: safe ? box.left : 0, top: safe ? box.top : 0,
                  ratio: ratio, coarse: Web.coarse};
      var d = Web.deviceBox;
      if (d && Math.abs(d.width - width * ratio) < 1.5 && Math.abs(d.height - height * ratio) < 1.5) {
        view.deviceWidth = d.width;
        view.deviceHeight = d.height;
      }
      return view;
    },

    // Whether the program runs: while the page shows, and while hidden too
    // when it holds a socket or closed one in the last 30 s (a match on two
    // machines, or one waiting for its relay to come back): the other
    // player's game waits on this one. A hidden page's browser slows its
    // timers, but the other side's frames arrive 20 times a second and
    // each ends the wait.
    awake: function() {
      return !document.hidden || Web.sockets > 0 ||
             (Web.socketClosedAt !== null && performance.now() - Web.socketClosedAt < 30000);
    },

    // Lays the canvas out in the page (VardholmLayout.place), asks a phone
    // held upright to turn, and looks whether the shape wants a new screen.
    layout: function() {
      var canvas = Web.canvas, view = Web.readView();
      var shown = Web.shown = VardholmLayout.place({width: Web.width, height: Web.height, scale: Web.scale}, view);
      canvas.style.width = shown.width + 'px';
      canvas.style.height = shown.height + 'px';
      canvas.style.left = shown.left + 'px';
      canvas.style.top = shown.top + 'px';
      canvas.classList.toggle('smooth', shown.smooth);
      var turn = document.getElementById('turn');
      if (turn) turn.hidden = !VardholmLayout.asksToTurn(view);
      Web.drawPointer();
      Web.reconsider(view);
    },

    // Where the page's shape fits the screen badly, a new screen is chosen
    // by starting the program again: at once while it has had no press,
    // otherwise at the first press after the match (Web.pressAllowed); the
    // page says once that the new shape waits for the next match.
    reconsider: function(view) {
      if (Web.forced) {
        Web.reshape = false;  // the match's size is the other player's
        return;
      }
      var screen = {width: Web.width, height: Web.height, scale: Web.scale};
      var next = VardholmLayout.chooseScreen(view);
      Web.reshape = VardholmLayout.fitsBadly(screen, view) &&
                    (next.width !== screen.width || next.height !== screen.height);
      // Starting again would leave full screen: there the picture is
      // scaled instead (VardholmLayout.place).
      if (!Web.reshape || VardholmLayout.asksToTurn(view) || document.fullscreenElement) return;
      if (!Web.pressed) {
        Web.restart();
      } else if (!Web.told) {
        Web.told = true;
        window.vardholm.reshapeSaid = true;
        var note = document.getElementById('reshape');
        if (note) {
          note.hidden = false;
          setTimeout(function() { note.hidden = true; }, 6000);
        }
      }
    },

    // Whether a press goes to the program; false where it starts the
    // program again instead, at the first press after the match.
    pressAllowed: function() {
      if (Web.reshape && Web.confined && !Web.clip && Web.restart()) return false;
      Web.pressed = true;
      return true;
    },

    // Starts the program again with a screen chosen for the page as it is,
    // no more than once in a few seconds (a page whose shape keeps
    // changing does not start over and over).
    restart: function() {
      var now = Date.now(), last = 0;
      try { last = +(sessionStorage.getItem('vardholm-restart') || 0); } catch (e) {}
      if (now - last < 3000 && now >= last) return false;
      try { sessionStorage.setItem('vardholm-restart', String(now)); } catch (e) {}
      window.vardholm.restarting = true;
      location.reload();
      return true;
    },

    // Moves the page's pointer to a game pixel, inside the confinement.
    pointTo: function(x, y) {
      var c = Web.clip;
      x = Math.max(0, Math.min(Web.width - 1, x));
      y = Math.max(0, Math.min(Web.height - 1, y));
      if (c) {
        x = Math.max(c.left, Math.min(c.right - 1, x));
        y = Math.max(c.top, Math.min(c.bottom - 1, y));
      }
      Web.pointer = {x: Math.floor(x), y: Math.floor(y)};
      Web.drawPointer();
    },

    // The game's cursor at the game's pointer, at the picture's scale; none
    // over a finger unless the game confines it (the aim) or the finger
    // drags it, none without a shape.
    drawPointer: function() {
      var img = document.getElementById('pointer');
      if (!img || !Web.canvas) return;
      var shape = Web.shape;
      var dragged = Web.path && Web.path.lifted;
      if (!shape || Web.canvas.hidden || (Web.touch && !Web.clip && !dragged) ||
          (!Web.locked && !Web.touch && !Web.over)) {
        img.hidden = true;
        return;
      }
      var view = {box: Web.shown, f: Web.shown.width / Web.width};
      if (img.shape !== shape) {
        img.width = shape.picture.width;
        img.height = shape.picture.height;
        img.getContext('2d').drawImage(shape.picture, 0, 0);
        img.shape = shape;
      }
      img.style.width = (img.width * view.f) + 'px';
      img.style.height = (img.height * view.f) + 'px';
      img.style.left = (view.box.left + (Web.pointer.x - shape.x) * view.f) + 'px';
      img.style.top = (view.box.top + (Web.pointer.y - shape.y) * view.f) + 'px';
      img.hidden = false;
    },

    // A button pressed or released where the real pointer already was is
    // no move: the pointer stays where the game last put it (the shot's
    // warp), as a Windows pointer does.
    realPointer: function(e) {
      var p = Web.gamePoint(e);
      if (!Web.real || p.x !== Web.real.x || p.y !== Web.real.y) Web.pointer = p;
      Web.real = p;
    },
    // A point of the page in game pixels.
    gamePoint: function(e) {
      return VardholmPointer.gamePoint(e.clientX, e.clientY, Web.shown, Web);
    },

    // Asks for the pointer lock while the game confines a mouse's pointer;
    // the browser grants it only soon after a click or key on the page.
    askLock: function() {
      if (!Web.lockAllowed || Web.locked || Web.touch || !Web.clip || document.hidden) return;
      try {
        var asked = Web.canvas.requestPointerLock();
        if (asked && asked.catch) asked.catch(function() {});
      } catch (e) {}
    },

    // Browsers start sound only after a gesture on the page: the first
    // click or key makes the audio context.
    startAudio: function() {
      if (!Web.audio) {
        var Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        Web.audio = new Context();
      }
      if (Web.audio.state === 'suspended') Web.audio.resume();
    },

    // The canvas and the game's screen, chosen for the page as it is now,
    // and what the page's tests and benchmark read.
    makeScreen: function() {
      var canvas = Web.canvas = document.getElementById('screen');
      // The game's screen, chosen for the page as it is now.
      Web.coarse = !!(window.matchMedia && matchMedia('(pointer: coarse)').matches);
      var screen = VardholmLayout.chooseScreen(Web.readView());
      var width = Web.width = screen.width, height = Web.height = screen.height, scale = Web.scale = screen.scale;
      Web.own = {width: width, height: height};
      canvas.width = width;
      canvas.height = height;
      Web.context = canvas.getContext('2d', {alpha: false, desynchronized: true});
      Web.pointer = {x: width >> 1, y: height >> 1};
      // What the page's tests and benchmark read: the screen (and the one
      // the page chose, where a match is at another's size), the frames
      // shown (and those shown while the page was hidden) and when, the time the program ran between waits, the sounds
      // started, where the game sees the pointer, how far above a finger it
      // stands now, whether the game has ended, and the bands of changed
      // rows the next presents send (recordBands, recordedBands).
      window.vardholm = {width: width, height: height, own: [width, height], scale: scale, presents: 0,
                         firstFrameMs: null, presentMs: [], busyMs: 0, soundsPlayed: {}, ended: false,
                         presentsHidden: 0, restarting: false, reshapeSaid: false,
                         pointer: function() { return [Web.pointer.x, Web.pointer.y]; },
                         locked: function() { return Web.locked; },
                         fingerLift: function() { return Web.clip ? VardholmPointer.FINGER_LIFT : 0; },
                         recordBands: function(presents) { Web.record = {wanted: presents, ticks: []}; },
                         recordedBands: function() { return Web.record ? Web.record.ticks : null; }};
    },

    // The picture laid out again at every resize, zoom or turn.
    followLayout: function() {
      Web.layout();
      window.addEventListener('resize', Web.layout);
      // The safe area's exact size in device pixels, where the browser tells it.
      var safe = document.getElementById('safe');
      if (safe && window.ResizeObserver) {
        try {
          new ResizeObserver(function(entries) {
            var size = entries[0].devicePixelContentBoxSize;
            if (!size || !size.length) return;
            Web.deviceBox = {width: size[0].inlineSize, height: size[0].blockSize};
            Web.layout();
          }).observe(safe, {box: 'device-pixel-content-box'});
        } catch (e) {}  // a browser without that box: the layout rounds the CSS size
      }
    },

    // The pointer lock as the browser grants and ends it, and the page's
    // visibility.
    followLockAndVisibility: function() {
      var canvas = Web.canvas;
      Web.lockAllowed = !/[?&]nolock\b/.test(window.location.search) && !!canvas.requestPointerLock;
      document.addEventListener('pointerlockchange', function() {
        Web.locked = document.pointerLockElement === canvas;
        Web.exact = {x: Web.pointer.x + 0.5, y: Web.pointer.y + 0.5};
        Web.drawPointer();
      });
      // A hidden page's wait ends only when it shows again (web_wait).
      document.addEventListener('visibilitychange', function() {
        if (!document.hidden && Web.waking) Web.waking();
      });
    },

    // The mouse: moves (relative under the pointer lock), presses and
    // releases of the left button.
    listenToMouse: function() {
      var kinds = Web.kinds;
      var canvas = Web.canvas;
      window.addEventListener('mousemove', function(e) {
        if (Web.locked) {
          var f = Web.width / Web.shown.width;
          Web.exact.x += e.movementX * f;
          Web.exact.y += e.movementY * f;
          Web.pointTo(Web.exact.x, Web.exact.y);
          Web.exact = {x: Math.max(Web.pointer.x, Math.min(Web.pointer.x + 0.999, Web.exact.x)),
                       y: Math.max(Web.pointer.y, Math.min(Web.pointer.y + 0.999, Web.exact.y))};
        } else {
          Web.touch = false;
          Web.over = e.target === canvas || e.target === document.getElementById('pointer');
          Web.pointer = Web.real = Web.gamePoint(e);
          Web.drawPointer();
        }
        Web.push([kinds.mouseMove, Web.pointer.x, Web.pointer.y, 0]);
      });
      canvas.addEventListener('mouseleave', function() { Web.over = false; Web.drawPointer(); });
      canvas.addEventListener('mousedown', function(e) {
        Web.startAudio();
        if (e.button !== 0) return;
        e.preventDefault();
        Web.touch = false;
        if (!Web.locked) Web.realPointer(e);
        if (!Web.pressAllowed()) return;
        Web.push([kinds.leftDown, Web.pointer.x, Web.pointer.y, 0]);
        Web.askLock();  // again after the lock was lost (another tab, Escape)
      });
      window.addEventListener('mouseup', function(e) {
        if (e.button !== 0 || Web.touch) return;
        if (!Web.locked) Web.realPointer(e);
        Web.push([kinds.leftUp, Web.pointer.x, Web.pointer.y, 0]);
      });
      canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    },

    listenToFingers: function() {
      var kinds = Web.kinds;
      var canvas = Web.canvas;
      // A finger moves the game's pointer (the barrel follows it in a
      // shooting turn, held in the aiming area by the confinement), standing
      // above the finger while it aims or drags (VardholmPointer.Finger), and
      // lifting it is a click where the pointer stands. Only the first finger
      // counts; the page makes no mouse events of its own from touches. A
      // cancelled touch (the browser took the gesture) clicks nothing; its
      // event cannot be cancelled, and the page does not try.
      var fingerMoves = function() {
        var at = Web.path.point();
        Web.touch = true;
        Web.pointer = VardholmPointer.gamePoint(at.x, at.y, Web.shown, Web);
        Web.real = null;
        Web.drawPointer();
        Web.push([kinds.mouseMove, Web.pointer.x, Web.pointer.y, 0]);
      };
      var finger = function(e, type) {
        if (e.cancelable) e.preventDefault();
        for (var i = 0; i < e.changedTouches.length; ++i) {
          var t = e.changedTouches[i];
          if (type === 'start' && Web.finger === null) {
            Web.finger = t.identifier;
            Web.path = new VardholmPointer.Finger(t.clientX, t.clientY, !!Web.clip);
          }
          if (t.identifier !== Web.finger) continue;
          if (type === 'cancel') {
            Web.finger = null;
            Web.path = null;
            Web.drawPointer();
            continue;
          }
          if (type !== 'start') Web.path.move(t.clientX, t.clientY);
          fingerMoves();
          if (type === 'end') {
            Web.finger = null;
            Web.path = null;
            Web.startAudio();
            Web.drawPointer();
            if (!Web.pressAllowed()) continue;
            Web.push([kinds.leftDown, Web.pointer.x, Web.pointer.y, 0]);
            Web.push([kinds.leftUp, Web.pointer.x, Web.pointer.y, 0]);
          }
        }
      };
      ['start', 'move', 'end', 'cancel'].forEach(function(type) {
        canvas.addEventListener('touch' + type, function(e) { finger(e, type); }, {passive: false});
      });
    },

    // The keys the game uses; every other stays the browser's (keys.js).
    listenToKeys: function() {
      var kinds = Web.kinds;
      var key = function(e, down) {
        if (down) Web.startAudio();
        var action = VardholmKeys.keyAction(e, down, Web.dialog, Web.keyNames);
        if (!action) return;
        if (action.keep) e.preventDefault();
        if (action.kind) Web.push([kinds[action.kind], 0, 0, action.code, action.repeat ? 1 : 0]);
      };
      window.addEventListener('keydown', function(e) { key(e, true); });
      window.addEventListener('keyup', function(e) { key(e, false); });
    },

    offerFullScreen: function() {
      // Full screen from the page's own control; F11 stays the browser's.
      var full = document.getElementById('fullscreen');
      var root = document.documentElement;
      if (full && root.requestFullscreen) {
        full.hidden = !!document.fullscreenElement;
        full.addEventListener('click', function() {
          Web.startAudio();
          var asked = root.requestFullscreen();
          if (asked && asked.catch) asked.catch(function() {});
        });
        document.addEventListener('fullscreenchange', function() {
          full.hidden = !!document.fullscreenElement;
          Web.layout();
        });
      }
    },
  },

  web_name_key__deps: ['$Web'],
  web_name_key: function(name, vk) { Web.keyNames[UTF8ToString(name)] = vk; },

  web_start__deps: ['$Web'],
  web_start: function(leftDown, leftUp, keyDown, keyUp, sysKeyDown, sysChar, mouseMove) {
    Web.kinds = {leftDown: leftDown, leftUp: leftUp, keyDown: keyDown, keyUp: keyUp,
                 sysKeyDown: sysKeyDown, sysChar: sysChar, mouseMove: mouseMove};
    Web.makeScreen();
    Web.followLayout();
    Web.followLockAndVisibility();
    Web.listenToMouse();
    Web.listenToFingers();
    Web.listenToKeys();
    Web.offerFullScreen();
  },

  web_screen_width__deps: ['$Web'],
  web_screen_width: function() { return Web.width; },
  web_screen_height__deps: ['$Web'],
  web_screen_height: function() { return Web.height; },
  // The game's screen made width x height (a match at the other player's
  // size): the canvas takes that size and is laid out whole in the page
  // as any screen is, and the page chooses no screen of its own until its
  // own size comes back.
  web_set_screen_size__deps: ['$Web'],
  web_set_screen_size: function(width, height) {
    var canvas = Web.canvas;
    Web.forced = width !== Web.own.width || height !== Web.own.height;
    Web.width = canvas.width = width;
    Web.height = canvas.height = height;
    Web.pointer = {x: Math.min(Web.pointer.x, width - 1), y: Math.min(Web.pointer.y, height - 1)};
    window.vardholm.width = width;
    window.vardholm.height = height;
    Web.layout();
  },

  web_open_window: function(title) { document.title = UTF8ToString(title); },

  web_poll_event__deps: ['$Web'],
  web_poll_event: function(out) {
    var e = Web.queue.shift();
    if (!e) return 0;
    // kind, x, y, code and whether a key press is a repeat
    for (var i = 0; i < 5; ++i) HEAP32[(out >> 2) + i] = e[i] | 0;
    return 1;
  },

  web_wait__deps: ['$Web'],
  web_wait: function(ms) {
    var state = window.vardholm;
    if (Web.running) state.busyMs += performance.now() - Web.running;  // the program's own time
    ms = Math.min(ms >>> 0, 60000);
    Asyncify.handleSleep(function(wakeUp) {
      if (Web.queue.length && Web.awake()) {
        wakeUp();
        return;
      }
      var timer = 0;
      var finish = function() {
        if (!Web.waking) return;
        Web.waking = null;
        clearTimeout(timer);
        Web.running = performance.now();
        wakeUp();
      };
      // While the page is hidden neither input nor time ends the wait; the
      // page showing again does, and the game's timer then goes on from
      // that moment, with no ticks made up. A match on two machines goes on
      // (Web.awake): the other side's game waits for this one's frames.
      Web.waking = function() {
        if (Web.awake()) Promise.resolve().then(finish);
      };
      var wake = function() {
        if (!Web.awake()) {
          timer = 0;
          return;
        }
        finish();
      };
      if (Web.awake()) timer = setTimeout(wake, ms);
    });
  },

  web_now: function() { return performance.now(); },

  // The form of the pixel loops the address asks for (?simd=scalar, for
  // the tests that check each form; no player's option), and the one that runs.
  web_simd_asked: function(out, size) {
    var asked = /[?&]simd=([a-z0-9]*)/.exec(window.location.search);
    if (!asked) return 0;
    stringToUTF8(asked[1], out, size);
    return 1;
  },
  web_simd_in_force: function(name) { window.vardholm.simd = UTF8ToString(name); },

  web_dialog_open__deps: ['$Web'],
  web_dialog_open: function(open) { Web.dialog = !!open; },

  web_present__deps: ['$Web'],
  web_present: function(pixels, width, height, bands, count) {
    var image = Web.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels ||
        image.width !== width || image.height !== height) {
      image = Web.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                                        width, height);
      count = -1;
    }
    var context = Web.context;
    if (count < 0) {
      context.putImageData(image, 0, 0);
    } else {
      // The layer's bands of what changed: left, top, right, bottom each.
      for (var i = 0, at = bands >> 2; i < count; ++i, at += 4) {
        context.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2] - HEAP32[at],
                             HEAP32[at + 3] - HEAP32[at + 1]);
      }
    }
    // The benchmark's recording of the bands sent (bench/web_budget.py):
    // each present's list of left, top, right, bottom, or null for the
    // whole frame.
    var record = Web.record;
    if (record && record.ticks.length < record.wanted) {
      record.ticks.push(count < 0 ? null : Array.prototype.slice.call(HEAP32.subarray(bands >> 2, (bands >> 2) + 4 * count)));
    }
    var state = window.vardholm;
    state.presents++;
    if (document.hidden) state.presentsHidden++;
    if (state.firstFrameMs === null) state.firstFrameMs = performance.now();
    if (state.presentMs.length < 8) state.presentMs.push(performance.now());
  },

  web_pointer_x__deps: ['$Web'],
  web_pointer_x: function() { return Web.pointer.x; },
  web_pointer_y__deps: ['$Web'],
  web_pointer_y: function() { return Web.pointer.y; },
  // A page cannot move the real pointer: the layer's pointer goes there
  // until the real one moves again (or for good, while locked).
  web_warp_pointer__deps: ['$Web'],
  web_warp_pointer: function(x, y) {
    Web.pointer = {x: x, y: y};
    Web.exact = {x: x + 0.5, y: y + 0.5};
    Web.drawPointer();
  },

  web_confine_pointer__deps: ['$Web'],
  web_confine_pointer: function(confined, left, top, right, bottom) {
    if (!confined) {
      Web.clip = null;
      if (Web.locked) document.exitPointerLock();
      Web.drawPointer();
      return;
    }
    Web.clip = {left: left, top: top, right: right, bottom: bottom};
    Web.confined = true;
    // The game's confinements follow a click or key, soon enough for the
    // lock; a refusal leaves the real pointer.
    Web.askLock();
    Web.drawPointer();
  },

  web_hide_cursor__deps: ['$Web'],
  web_hide_cursor: function() {
    Web.canvas.style.cursor = 'none';
    Web.shape = null;
    Web.drawPointer();
  },

  web_show_cursor__deps: ['$Web'],
  web_show_cursor: function(pixels, width, height, hotspotX, hotspotY, key) {
    if (!pixels) {
      Web.canvas.style.cursor = 'default';
      Web.shape = null;
      Web.drawPointer();
      return;
    }
    if (!Web.cursors[key]) {
      var picture = document.createElement('canvas');
      picture.width = width;
      picture.height = height;
      var bytes = new Uint8ClampedArray(HEAPU8.slice(pixels, pixels + width * height * 4).buffer);
      picture.getContext('2d').putImageData(new ImageData(bytes, width, height), 0, 0);
      Web.cursors[key] = {picture: picture, x: hotspotX, y: hotspotY};
    }
    Web.shape = Web.cursors[key];
    // The page draws the cursor itself (drawPointer): the real one is hidden over the canvas.
    Web.canvas.style.cursor = 'none';
    Web.drawPointer();
  },

  web_message_box: function(text, caption, error) {
    var box = document.getElementById('message');
    var line = UTF8ToString(caption) + ': ' + UTF8ToString(text);
    (error ? console.error : console.log)(line);
    if (!box) return;
    var p = document.createElement('p');
    p.textContent = line;
    box.appendChild(p);
    box.hidden = false;
  },

  // Sounds. The page fetches a file's bytes, no more than `limit` of them
  // (past it the fetch is aborted and only the size is kept); the program
  // decodes them with the layer's WAV reader and stores its samples, 16-bit
  // stereo at 44.1 kHz, which are kept as an AudioBuffer. A play asked for
  // before then starts when they are stored, if that is soon after.
  $WebSounds__deps: ['$Web'],
  $WebSounds: {
    files: {},  // name: {state (as web_sound_fetch says), bytes, size, status, buffer, askedAt}
    latePlayMs: 250,
    start: function(name) {
      var sound = WebSounds.files[name];
      if (!Web.audio || !sound || !sound.buffer) return;
      var source = Web.audio.createBufferSource();
      source.buffer = sound.buffer;
      source.connect(Web.audio.destination);
      var list = Web.playing[name] = Web.playing[name] || [];
      list.push(source);
      source.onended = function() {
        var i = list.indexOf(source);
        if (i >= 0) list.splice(i, 1);
      };
      source.start();
      var played = window.vardholm.soundsPlayed;
      played[name] = (played[name] || 0) + 1;
    },
  },

  // 0: being fetched, 1: fetched (bytes or a size past the limit), 2: its
  // samples stored, 3: silent, 4: not fetched (web_sound_status says why).
  web_sound_fetch__deps: ['$WebSounds'],
  web_sound_fetch: function(file, limit) {
    var name = UTF8ToString(file);
    var sound = WebSounds.files[name];
    if (sound) return sound.state;
    sound = WebSounds.files[name] = {state: 0, bytes: null, size: 0, status: 0, buffer: null, askedAt: null};
    var abort = new AbortController(), parts = [];
    fetch(name, {signal: abort.signal}).then(function(response) {
      sound.status = response.status;
      if (!response.ok) throw new Error('HTTP ' + response.status);
      var claimed = +(response.headers.get('Content-Length') || 0);
      if (claimed > limit) {
        sound.size = claimed;
        abort.abort();
        return;
      }
      var reader = response.body.getReader();
      function next() {
        return reader.read().then(function(part) {
          if (part.done) return;
          sound.size += part.value.length;
          if (sound.size > limit) {
            abort.abort();
            parts = [];
            return;
          }
          parts.push(part.value);
          return next();
        });
      }
      return next();
    }).then(function() {
      if (sound.size <= limit) {
        sound.bytes = new Uint8Array(sound.size);
        var at = 0;
        parts.forEach(function(part) { sound.bytes.set(part, at); at += part.length; });
      }
      parts = [];
      sound.state = 1;
    }).catch(function() {
      parts = [];
      sound.state = sound.size > limit ? 1 : 4;
    });
    return sound.state;
  },
  web_sound_size__deps: ['$WebSounds'],
  web_sound_size: function(file) { return WebSounds.files[UTF8ToString(file)].size; },
  web_sound_status__deps: ['$WebSounds'],
  web_sound_status: function(file) { return WebSounds.files[UTF8ToString(file)].status; },
  web_sound_copy__deps: ['$WebSounds'],
  web_sound_copy: function(file, out) {
    var sound = WebSounds.files[UTF8ToString(file)];
    HEAPU8.set(sound.bytes, out);
    sound.bytes = null;
  },
  web_sound_store__deps: ['$WebSounds'],
  web_sound_store: function(file, samples, frames) {
    var name = UTF8ToString(file), sound = WebSounds.files[name];
    sound.bytes = null;
    if (!samples || frames <= 0 || typeof AudioBuffer === 'undefined') {
      sound.state = 3;
      return;
    }
    var buffer = new AudioBuffer({numberOfChannels: 2, length: frames, sampleRate: 44100});
    var left = new Float32Array(frames), right = new Float32Array(frames), at = samples >> 1;
    for (var i = 0; i < frames; ++i) {
      left[i] = HEAP16[at + 2 * i] / 32768;
      right[i] = HEAP16[at + 2 * i + 1] / 32768;
    }
    buffer.copyToChannel(left, 0);
    buffer.copyToChannel(right, 1);
    sound.buffer = buffer;
    sound.state = 2;
    if (sound.askedAt !== null && performance.now() - sound.askedAt <= WebSounds.latePlayMs) WebSounds.start(name);
    sound.askedAt = null;
  },

  web_play_sound__deps: ['$Web', '$WebSounds'],
  web_play_sound: function(file) {
    var name = UTF8ToString(file), sound = WebSounds.files[name];
    if (!Web.audio || !sound) return;  // no gesture yet: silence
    if (sound.state === 2) {
      WebSounds.start(name);
    } else if (sound.state < 2) {
      sound.askedAt = performance.now();
    }
  },

  web_stop_sound__deps: ['$Web', '$WebSounds'],
  web_stop_sound: function(file) {
    var name = UTF8ToString(file), sound = WebSounds.files[name];
    if (sound) sound.askedAt = null;
    var list = Web.playing[name] || [];
    while (list.length) list.pop().stop();
  },

  web_ended__deps: ['$Web'],
  web_ended: function(status) {
    Web.clip = null;
    if (Web.locked) document.exitPointerLock();
    Web.canvas.hidden = true;
    var page = document.getElementById('ended');
    if (page) page.hidden = false;
    window.vardholm.ended = true;
    window.vardholm.status = status;
  },

  // The address's query as the game's command line (address.js); the
  // page's host is the relay's where the query names none.
  web_command_line: function(out, size) {
    stringToUTF8(VardholmAddress.commandLine(window.location.search, window.location.hostname), out, size);
  },

  web_face_count: function() { return Module.vardholmFaces.length; },
  web_face_name: function(index, out, size) {
    stringToUTF8(Module.vardholmFaces[index].name, out, size);
  },
  web_face_size: function(index) { return Module.vardholmFaces[index].bytes.length; },
  web_face_copy: function(index, out) { HEAPU8.set(Module.vardholmFaces[index].bytes, out); },
});
