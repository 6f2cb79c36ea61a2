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
//
// Online, the relay is reached over WebSocket: "?server=HOST:PORT" names
// the broker's WebSocket port, a HOST alone means its usual one (4223),
// and without "server" the relay is the page's own host at that port. The
// scheme follows the page: wss:// from an https page, ws:// otherwise.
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

  var GAME_OPTIONS = ['computer', 'lang', 'help', 'version', 'host', 'join', 'server'];
  var RELAY_WEBSOCKET_PORT = 4223;

  // A relay's address with its WebSocket port: "[::1]" and "example.org"
  // get the usual port, "example.org:443" keeps its own.
  function relayAddress(server, pageHost) {
    var address = server || pageHost || '127.0.0.1';
    return /:[0-9]+$/.test(address) ? address : address + ':' + RELAY_WEBSOCKET_PORT;
  }

  // The WebSocket address of the relay at host and port, for a page loaded
  // by `pageProtocol` ("https:" or "http:").
  function relayUrl(host, port, pageProtocol) {
    return (pageProtocol === 'https:' ? 'wss://' : 'ws://') + host + ':' + port + '/';
  }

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

  // The value of the query's first parameter `wanted` ('' without a value),
  // or null.
  function parameter(search, wanted) {
    var found = null;
    String(search || '').replace(/^\?/, '').split('&').forEach(function(p) {
      var text = decode(p);
      if (found !== null || text === null || text.split('=')[0].toLowerCase() !== wanted) return;
      found = text.indexOf('=') >= 0 ? text.slice(text.indexOf('=') + 1) : '';
    });
    return found;
  }

  // The command line of a query ("?computer=hard&side=left"); pageHost is
  // the page's own host name, the relay's where the query names none.
  function commandLine(search, pageHost) {
    var params = String(search || '').replace(/^\?/, '').split('&').filter(function(p) {
      return p.length > 0;
    }).map(decode).filter(function(p) { return p !== null; });
    var name = function(p) { return p.split('=')[0].toLowerCase(); };
    var side = params.filter(function(p) { return name(p) === 'side'; }).map(function(p) {
      return p.slice(p.indexOf('=') + 1);
    });
    var online = params.some(function(p) { return name(p) === 'host' || name(p) === 'join'; });
    var server = parameter(search, 'server');
    var line = params.filter(function(p) {
      return GAME_OPTIONS.indexOf(name(p)) >= 0 && !(online && name(p) === 'server');
    }).map(function(p) {
      if (side.length && name(p) === 'computer') {
        var value = p.indexOf('=') >= 0 ? p.slice(p.indexOf('=') + 1) : '';
        p = 'computer=' + value + ':' + side[0];
      }
      return quote('--' + p);
    });
    if (online) line.push(quote('--server=' + relayAddress(server, pageHost)));
    return line.join(' ');
  }

  // The link a host gives a friend: this page with "?join=CODE", and the
  // same relay where the page names one.
  function shareLink(page, code) {
    var server = parameter(page.search, 'server');
    return page.origin + page.pathname + '?join=' + encodeURIComponent(code) +
           (server ? '&server=' + encodeURIComponent(server) : '');
  }

  return {commandLine: commandLine, quote: quote, relayAddress: relayAddress, relayUrl: relayUrl,
          shareLink: shareLink, RELAY_WEBSOCKET_PORT: RELAY_WEBSOCKET_PORT};
});
