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

  function own(names, name) { return !!names && Object.prototype.hasOwnProperty.call(names, name); }

  // The Windows virtual key of a key (KeyboardEvent.key), or 0 for keys the
  // game never sees. `names` is the layer's table of keys by the browser's
  // names (web_name_key): letters in capitals, "/" for both "/" and "?".
  function virtualKey(key, names) {
    if (typeof key !== 'string' || !key.length) return 0;
    if (key.length === 1) {
      var c = key === '?' ? '/' : key.toUpperCase();
      return c.length === 1 && own(names, c) ? names[c] : 0;
    }
    return own(names, key) ? names[key] : 0;
  }

  // Whether the game does something with a key without Alt, Ctrl or Meta:
  // Escape ends it (or closes the About box), Enter and Space work the
  // About box's button while it is open.
  function gameKey(vk, dialog, names) {
    var is = function(name) { return own(names, name) && vk === names[name]; };
    return is('Escape') || (!!dialog && (is('Enter') || is(' ')));
  }

  // What a key press (down) or release does: null where the page leaves
  // it alone, else {kind, code, keep}: kind the message the game gets
  // ('keyDown', 'keyUp', 'sysKeyDown', 'sysChar', or null for none), code
  // its virtual key or character, keep whether the browser's own action is
  // cancelled. With Alt held Windows sends system keys; Alt with "/" or "?"
  // is the character of the game's accelerators.
  function keyAction(e, down, dialog, names) {
    if (e.ctrlKey || e.metaKey) return null;  // the browser's shortcuts
    if (e.altKey && (e.key === '/' || e.key === '?' || e.code === 'Slash')) {
      return {kind: down ? 'sysChar' : null, code: (e.key === '?' || e.shiftKey) ? 63 : 47, keep: true};
    }
    var vk = virtualKey(e.key, names);
    if (!vk) return null;
    var action = {kind: down ? (e.altKey ? 'sysKeyDown' : 'keyDown') : 'keyUp', code: vk,
                  keep: !e.altKey && gameKey(vk, dialog, names)};
    // A press the browser repeats while the key is held says so, as
    // Windows' key messages do (the game's Escape quits only at a fresh one).
    if (down && e.repeat) action.repeat = true;
    return action;
  }

  return {virtualKey: virtualKey, gameKey: gameKey, keyAction: keyAction};
});
