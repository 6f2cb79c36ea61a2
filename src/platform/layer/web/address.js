// The page's address as the game's command line: plain functions of the
// query, shared by the page (web.js) and the tests under Node.
//
// Each of the game's options in the query is a switch ("?computer=hard"
// gives --computer=hard), and "side" goes with the computer's
// ("?computer=hard&side=left" gives --computer=hard:left). Any other
// parameter (the page's own "nolock", a tag a link carries) belongs to the
// page, not to the game. Each switch is quoted as the game splits its
// command line (as Windows does), so a value with a space, a quote or a
// backslash stays one switch, whatever the address holds.
(function(root, make) {
  'use strict';
  var api = make();
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.VardholmAddress = api;
  }
})(typeof self !== 'undefined' ? self : this, function() {
  'use strict';

  var GAME_OPTIONS = ['computer', 'lang', 'help', 'version'];

  // One argument as the game's splitting gives it back: in quotes, a quote
  // preceded by n backslashes written as 2n + 1 backslashes and the quote,
  // and the backslashes before the closing quote doubled.
  function quote(argument) {
    return '"' + argument.replace(/(\\*)"/g, '$1$1\\"').replace(/(\\+)$/, '$1$1') + '"';
  }

  function decode(parameter) {
    try {
      return decodeURIComponent(parameter.replace(/\+/g, ' '));
    } catch (e) {
      return null;  // a malformed escape: no parameter at all
    }
  }

  // The command line of a query ("?computer=hard&side=left").
  function commandLine(search) {
    var params = String(search || '').replace(/^\?/, '').split('&').filter(function(p) {
      return p.length > 0;
    }).map(decode).filter(function(p) { return p !== null; });
    var name = function(p) { return p.split('=')[0].toLowerCase(); };
    var side = params.filter(function(p) { return name(p) === 'side'; }).map(function(p) {
      return p.slice(p.indexOf('=') + 1);
    });
    return params.filter(function(p) { return GAME_OPTIONS.indexOf(name(p)) >= 0; }).map(function(p) {
      if (side.length && name(p) === 'computer') {
        var value = p.indexOf('=') >= 0 ? p.slice(p.indexOf('=') + 1) : '';
        p = 'computer=' + value + ':' + side[0];
      }
      return quote('--' + p);
    }).join(' ');
  }

  return {commandLine: commandLine, quote: quote};
});
