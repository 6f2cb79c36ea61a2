// The link a host gives a friend, beside the game while the room waits.
//
// The game says on its standard output what a host's terminal shows: the
// room's code when the room opens ("Room code: ..."), then one line when the
// match begins or the room ends ("vardholm: ..."). The page reads the same
// lines: at the code it shows the page's address with "?join=CODE"
// (address.js) and a button that copies it, and says the link on the
// console as the line after the code; at the next line of the game's it
// takes the box away.
//
// The rules on the game's lines are plain functions, which the tests run
// under Node.
(function(root, make) {
  'use strict';
  var api = make();
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.VardholmShare = api;
  }
})(typeof self !== 'undefined' ? self : this, function() {
  'use strict';

  // The room's code in the line that opens a room, or null.
  function roomCode(line) {
    var found = /^Room code: ([0-9A-Z-]+)$/.exec(String(line));
    return found ? found[1] : null;
  }

  // Whether the line says the match has begun or the room has ended.
  function roomOver(line) { return /^vardholm: /.test(String(line)); }

  // The box in the page (#share): shown at a room's code, gone after.
  function follow(doc, address, page, clipboard) {
    var box = doc.getElementById('share');
    var field = doc.getElementById('share-link');
    var copy = doc.getElementById('share-copy');
    if (!box || !field || !copy) return function() {};
    var copied = copy.querySelector('.done');
    var label = copy.querySelector('.ask');

    var select = function() {
      field.focus();
      field.select();
      field.setSelectionRange(0, field.value.length);
    };
    var done = function() {
      if (!label || !copied) return;
      label.hidden = true;
      copied.hidden = false;
      setTimeout(function() { label.hidden = false; copied.hidden = true; }, 2000);
    };
    // The Clipboard API where the page may use it; elsewhere (a page over
    // plain http, a refusal) the link is selected for the player to copy.
    copy.addEventListener('click', function() {
      if (clipboard && clipboard.writeText) {
        clipboard.writeText(field.value).then(done, select);
      } else {
        select();
      }
    });
    field.addEventListener('focus', function() { field.select(); });

    return function(line) {
      var code = roomCode(line);
      if (code) {
        field.value = address.shareLink(page, code);
        box.hidden = false;
        console.log('Browser link: ' + field.value);
      } else if (roomOver(line)) {
        box.hidden = true;
      }
    };
  }

  return {roomCode: roomCode, roomOver: roomOver, follow: follow};
});
