// The page's own start: where the game cannot start it says why and what to
// do; otherwise it loads the program (vardholm.js) and registers the
// service worker that keeps the site for play without the network. No
// script, style or handler is written into the page itself, so that it
// runs under a strict content policy.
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
  var old = ['Этому браузеру не хватает того, что нужно игре (WebAssembly, canvas): откройте её в ' +
             'современном браузере.',
             'This browser lacks what the game needs (WebAssembly, canvas): open it in a current browser.'];

  document.getElementById('again').addEventListener('click', function() { location.reload(); });

  if (location.protocol === 'file:') {
    fail(notServed[0], notServed[1]);
    return;
  }
  if (typeof WebAssembly !== 'object' || !window.fetch || !window.Promise ||
      !document.createElement('canvas').getContext) {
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
  window.Module = {
    onRuntimeInitialized: function() { started = true; },
    onAbort: function(what) {
      if (/unsafe-eval|Content.Security.Policy/i.test(String(what)) && !started) {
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
