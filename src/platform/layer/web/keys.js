// Which keys the page keeps from the browser and what the game gets for
// them: plain functions of a key event's fields, shared by the page
// (web.js) and the tests under Node.
//
// Only the keys the game reacts to are kept: Escape, Alt with "/" or "?",
// and Enter and Space while the About box is open. Every other key, Ctrl
// and Meta combinations above all, stays the browser's.
(function(root, make) {
  'use strict';
  var api = make();
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.VardholmKeys = api;
  }
})(typeof self !== 'undefined' ? self : this, function() {
  'use strict';

  var NAMED = {Escape: 0x1B, Enter: 0x0D, Backspace: 0x08, Tab: 0x09, PageUp: 0x21, PageDown: 0x22,
               End: 0x23, Home: 0x24, ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27,
               ArrowDown: 0x28, Insert: 0x2D, Delete: 0x2E, Shift: 0x10, Control: 0x11};

  // The Windows virtual key of a key (KeyboardEvent.key), or 0 for keys the
  // game never sees.
  function virtualKey(key) {
    if (typeof key !== 'string' || !key.length) return 0;
    if (key.length === 1) {
      var c = key.toUpperCase().charCodeAt(0);
      if ((c >= 65 && c <= 90) || (c >= 48 && c <= 57)) return c;
      if (key === ' ') return 0x20;
      if (key === '/' || key === '?') return 0xBF;
      return 0;
    }
    var m = /^F([0-9]{1,2})$/.exec(key);
    if (m && +m[1] >= 1 && +m[1] <= 12) return 0x6F + (+m[1]);
    return Object.prototype.hasOwnProperty.call(NAMED, key) ? NAMED[key] : 0;
  }

  // Whether the game does something with a key without Alt, Ctrl or Meta:
  // Escape ends it (or closes the About box), Enter and Space work the
  // About box's button while it is open.
  function gameKey(vk, dialog) {
    return vk === 0x1B || (!!dialog && (vk === 0x0D || vk === 0x20));
  }

  // What a key press (down) or release does: null where the page leaves
  // it alone, else {kind, code, keep}: kind the message the game gets
  // ('keyDown', 'keyUp', 'sysKeyDown', 'sysChar', or null for none), code
  // its virtual key or character, keep whether the browser's own action is
  // cancelled. With Alt held Windows sends system keys; Alt with "/" or "?"
  // is the character of the game's accelerators.
  function keyAction(e, down, dialog) {
    if (e.ctrlKey || e.metaKey) return null;  // the browser's shortcuts
    if (e.altKey && (e.key === '/' || e.key === '?' || e.code === 'Slash')) {
      return {kind: down ? 'sysChar' : null, code: (e.key === '?' || e.shiftKey) ? 63 : 47, keep: true};
    }
    var vk = virtualKey(e.key);
    if (!vk) return null;
    var action = {kind: down ? (e.altKey ? 'sysKeyDown' : 'keyDown') : 'keyUp', code: vk,
                  keep: !e.altKey && gameKey(vk, dialog)};
    // A press the browser repeats while the key is held says so, as
    // Windows' key messages do (the game's Escape quits only at a fresh one).
    if (down && e.repeat) action.repeat = true;
    return action;
  }

  return {virtualKey: virtualKey, gameKey: gameKey, keyAction: keyAction};
});
