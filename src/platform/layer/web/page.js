// The page's own start: where the game cannot start it says why and what to
// do; otherwise it loads the program (vardholm.js), checks that the
// program's .wasm is the one its script was built with before starting the
// two, and registers the service worker that keeps the site for play
// without the network. No script, style or handler is written into the
// page itself, so that it runs under a strict content policy.
(function() {
  'use strict';
  var started = false;

  // Replaces the game with a notice: a Russian line, then the same in English.
  function fail(russian, english) {
    if (document.getElementById('failed').hidden === false) return;
    var box = document.getElementById('failed');
    [[russian, 'ru'], [english, 'en']].forEach(function(text) {
      var p = document.createElement('p');
      p.lang = text[1];
      text[0].split('`').forEach(function(part, i) {
        var node = i % 2 ? document.createElement('code') : document.createTextNode(part);
        if (i % 2) node.textContent = part;
        p.appendChild(node);
      });
      box.appendChild(p);
    });
    document.getElementById('screen').hidden = true;
    document.getElementById('pointer').hidden = true;
    box.hidden = false;
  }

  var notServed = ['Игра не запускается из файла: раздайте эту папку по HTTP, например `python3 -m http.server`, ' +
                   'и откройте адрес, который он покажет.',
                   'The game cannot run from a file: serve this folder over HTTP, for example with ' +
                   '`python3 -m http.server`, and open the address it prints.'];
  var refused = ['Политика безопасности страницы запрещает WebAssembly: серверу нужно разрешить ' +
                 '`script-src \'self\' \'wasm-unsafe-eval\'`.',
                 'The page\'s security policy refuses WebAssembly: the server must allow ' +
                 '`script-src \'self\' \'wasm-unsafe-eval\'`.'];
  var broken = ['Программа игры (vardholm.js, vardholm.wasm) не загрузилась или повреждена: ' +
                'скопируйте сайт заново целиком и обновите страницу.',
                'The game\'s program (vardholm.js, vardholm.wasm) did not load or is damaged: ' +
                'copy the whole site again and reload the page.'];
  var updated = ['сайт игры обновился: загрузите страницу заново', 'the site was updated: reload'];
  var old = ['Этому браузеру не хватает того, что нужно игре (WebAssembly с его векторами, canvas): ' +
             'откройте её в современном браузере.',
             'This browser lacks what the game needs (WebAssembly with its vectors, canvas): open it in a ' +
             'current browser.'];
  // The smallest module that uses WebAssembly's 128-bit vectors (one
  // function returning a v128.const), which the game's program is built
  // with: a browser that cannot validate it cannot compile the game.
  var VECTORS = [0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 5, 1, 0x60, 0, 1, 0x7b, 3, 2, 1, 0,
                 10, 22, 1, 20, 0, 0xfd, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11];
  function hasVectors() {
    try {
      return WebAssembly.validate(new Uint8Array(VECTORS));
    } catch (e) {
      return false;
    }
  }

  document.getElementById('again').addEventListener('click', function() { location.reload(); });

  if (location.protocol === 'file:') {
    fail(notServed[0], notServed[1]);
    return;
  }
  if (typeof WebAssembly !== 'object' || !window.fetch || !window.Promise ||
      !document.createElement('canvas').getContext || !hasVectors()) {
    fail(old[0], old[1]);
    return;
  }
  // The page's own rules (layout.js, pointer.js, keys.js) come with the site.
  if (!window.VardholmLayout || !window.VardholmPointer || !window.VardholmKeys) {
    fail(broken[0], broken[1]);
    return;
  }
  document.addEventListener('securitypolicyviolation', function(e) {
    if (/wasm|eval/.test(e.blockedURI + ' ' + e.violatedDirective + ' ' + e.sample)) fail(refused[0], refused[1]);
  });
  // The script and the .wasm of two builds (an update half fetched, a file
  // cut short) must not start together: the page says so and loads itself
  // again, once, with both fetched anew; the same again soon after is a
  // damaged site.
  var RELOADED = 'vardholm-reloaded';
  function reloadedLately() {
    var at = 0;
    try { at = +(sessionStorage.getItem(RELOADED) || 0); } catch (e) {}
    return Date.now() - at < 60000 && Date.now() >= at;
  }
  function mismatch() {
    if (reloadedLately()) {
      try { sessionStorage.removeItem(RELOADED); } catch (e) {}
      fail(broken[0], broken[1]);
      return;
    }
    fail(updated[0], updated[1]);
    console.log('vardholm: ' + updated[1]);
    try { sessionStorage.setItem(RELOADED, String(Date.now())); } catch (e) {}
    var again = function() { location.reload(); };
    Promise.all(['vardholm.js', 'vardholm.wasm'].map(function(name) {
      return fetch(name, {cache: 'reload'}).then(function(r) { return r.arrayBuffer(); });
    })).then(again, again);
  }

  function hex(buffer) {
    var bytes = new Uint8Array(buffer), out = '';
    for (var i = 0; i < bytes.length; ++i) out += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    return out;
  }
  // Whether the .wasm's bytes are those the program's script was sealed
  // with: the length always, the SHA-256 hash where the page may compute
  // it (a secure context).
  function belongs(bytes) {
    var seal = /^vardholm-program:([0-9a-f]{64}):([0-9]{12})$/.exec(window.Module.programSeal || '');
    if (!seal || bytes.byteLength !== +seal[2]) return Promise.resolve(false);
    if (!window.crypto || !crypto.subtle) return Promise.resolve(true);
    return crypto.subtle.digest('SHA-256', bytes).then(function(digest) { return hex(digest) === seal[1]; });
  }

  function refusedWasm(what) { return /unsafe-eval|wasm-eval|Content.Security.Policy/i.test(String(what)); }

  // The game's standard output goes to the console, and a room's code
  // also to the link to share (share.js).
  var share = window.VardholmShare && window.VardholmAddress
      ? VardholmShare.follow(document, VardholmAddress, location, navigator.clipboard)
      : function() {};

  window.Module = {
    print: function(line) {
      console.log(line);
      share(line);
    },
    onRuntimeInitialized: function() {
      started = true;
      try { sessionStorage.removeItem(RELOADED); } catch (e) {}
    },
    // The program's .wasm, checked against its script before it starts.
    instantiateWasm: function(imports, receive) {
      fetch('vardholm.wasm', {credentials: 'same-origin'}).then(function(response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.arrayBuffer();
      }).then(function(bytes) {
        return belongs(bytes).then(function(ok) {
          if (!ok) {
            mismatch();
            return null;
          }
          return WebAssembly.instantiate(bytes, imports);
        });
      }).then(function(result) {
        if (result) receive(result.instance, result.module);
      }).catch(function(error) {
        console.error('vardholm.wasm: ' + (error && error.message || error));
        if (refusedWasm(error)) {
          fail(refused[0], refused[1]);
        } else {
          fail(broken[0], broken[1]);
        }
      });
      return {};
    },
    onAbort: function(what) {
      if (refusedWasm(what) && !started) {
        fail(refused[0], refused[1]);
      } else {
        fail(broken[0], broken[1]);
      }
    },
  };
  var program = document.createElement('script');
  program.src = 'vardholm.js';
  program.addEventListener('error', function() { fail(broken[0], broken[1]); });
  document.body.appendChild(program);

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function(error) {
      console.log('no offline copy: ' + error.message);
    });
  }
})();
