// The page's side of the browser build's sockets (web_socket.cpp): each of
// the layer's TCP connections is a WebSocket to the relay, carrying the same
// byte stream in binary messages (split anywhere: the reader above puts the
// stream together again).
//
// Nothing here calls into the program. Received bytes wait in a queue until
// the program reads them; every change a program would poll for (open,
// bytes, closed, room to send again) ends the program's current wait
// (Web.waking), so a socket needs no polling between ticks.
//
// The queue is bounded, as a socket's receive buffer is: a relay that sends
// more than that without the program reading it (or one message larger than
// that) loses its connection, as a reset, and never the page its memory.
mergeInto(LibraryManager.library, {
  $WebSockets__deps: ['$Web'],
  $WebSockets: {
    QUEUE_LIMIT: 1 << 20,   // bytes received and not yet read
    SEND_LIMIT: 1 << 16,    // bytes sent and not yet gone (bufferedAmount)
    DRAIN_CHECK_MS: 10,     // how often a full socket is looked at for room
    next: 1,
    // By the program's socket number: {state, socket, chunks, offset,
    // queued, drain}, the state being 0 connecting, 1 open, 2 closed by the
    // other end after it opened, 3 failed or reset.
    all: {},

    wake: function() {
      if (Web.waking) Web.waking();
    },

    closeWith: function(s, state) {
      if (s.state < 2) s.state = state;
      if (s.socket) {
        s.socket.onopen = s.socket.onmessage = s.socket.onclose = s.socket.onerror = null;
        try {
          s.socket.close();
        } catch (e) {}
        s.socket = null;
      }
      if (s.drain) clearTimeout(s.drain);
      s.drain = 0;
      WebSockets.wake();
    },

    received: function(s, data) {
      var bytes = typeof data === 'string' ? new TextEncoder().encode(data) : new Uint8Array(data);
      if (s.queued + bytes.length > WebSockets.QUEUE_LIMIT) {
        console.error('vardholm: the relay sent more than the page keeps unread; the connection is dropped');
        s.chunks = [];
        s.queued = 0;
        s.offset = 0;
        WebSockets.closeWith(s, 3);
        return;
      }
      if (bytes.length === 0) return;
      s.chunks.push(bytes);
      s.queued += bytes.length;
      WebSockets.wake();
    },

    // Until a full socket has room again, it is looked at now and then;
    // the program's wait ends when it has.
    watchDrain: function(s) {
      if (s.drain) return;
      var check = function() {
        s.drain = 0;
        if (!s.socket || s.state !== 1) return;
        if (s.socket.bufferedAmount < WebSockets.SEND_LIMIT) {
          WebSockets.wake();
        } else {
          s.drain = setTimeout(check, WebSockets.DRAIN_CHECK_MS);
        }
      };
      s.drain = setTimeout(check, WebSockets.DRAIN_CHECK_MS);
    },
  },

  web_socket_open__deps: ['$WebSockets'],
  web_socket_open: function() {
    if (typeof WebSocket !== 'function') return 0;
    var id = WebSockets.next++;
    WebSockets.all[id] = {state: 0, socket: null, chunks: [], offset: 0, queued: 0, drain: 0};
    Web.sockets++;
    return id;
  },

  // Starts the connection to the relay at host (UTF-8) and port; 0, or -1
  // when the browser refuses the address at once.
  web_socket_connect__deps: ['$WebSockets'],
  web_socket_connect: function(id, host, port) {
    var s = WebSockets.all[id];
    if (!s || s.socket || s.state !== 0) return -1;
    var socket;
    try {
      socket = new WebSocket(VardholmAddress.relayUrl(UTF8ToString(host), port, location.protocol));
    } catch (e) {
      console.error('vardholm: the browser refuses the relay\'s address: ' + (e && e.message || e));
      s.state = 3;
      return -1;
    }
    socket.binaryType = 'arraybuffer';
    s.socket = socket;
    socket.onopen = function() {
      s.state = 1;
      WebSockets.wake();
    };
    socket.onmessage = function(e) { WebSockets.received(s, e.data); };
    // A connection that never opened failed; one that did was closed by
    // the other end, cleanly or not.
    socket.onclose = function(e) { WebSockets.closeWith(s, s.state === 1 && e.wasClean ? 2 : 3); };
    socket.onerror = function() { WebSockets.closeWith(s, 3); };
    return 0;
  },

  web_socket_state__deps: ['$WebSockets'],
  web_socket_state: function(id) {
    var s = WebSockets.all[id];
    return s ? s.state : 3;
  },

  web_socket_queued__deps: ['$WebSockets'],
  web_socket_queued: function(id) {
    var s = WebSockets.all[id];
    return s ? s.queued : 0;
  },

  // Whether a send would be taken now.
  web_socket_writable__deps: ['$WebSockets'],
  web_socket_writable: function(id) {
    var s = WebSockets.all[id];
    return s && s.state === 1 && s.socket && s.socket.bufferedAmount < WebSockets.SEND_LIMIT ? 1 : 0;
  },

  // Copies up to size received bytes to out; how many.
  web_socket_read__deps: ['$WebSockets'],
  web_socket_read: function(id, out, size) {
    var s = WebSockets.all[id];
    var done = 0;
    while (s && done < size && s.chunks.length) {
      var chunk = s.chunks[0];
      var count = Math.min(size - done, chunk.length - s.offset);
      HEAPU8.set(chunk.subarray(s.offset, s.offset + count), out + done);
      done += count;
      s.offset += count;
      if (s.offset === chunk.length) {
        s.chunks.shift();
        s.offset = 0;
      }
    }
    if (s) s.queued -= done;
    return done;
  },

  // Sends size bytes from data as one message: size, or -1 when the socket
  // has no room now (its wait then ends once it has), -2 when it is not open.
  web_socket_send__deps: ['$WebSockets'],
  web_socket_send: function(id, data, size) {
    var s = WebSockets.all[id];
    if (!s || s.state !== 1 || !s.socket) return -2;
    if (s.socket.bufferedAmount >= WebSockets.SEND_LIMIT) {
      WebSockets.watchDrain(s);
      return -1;
    }
    try {
      s.socket.send(HEAPU8.slice(data, data + size));
    } catch (e) {
      WebSockets.closeWith(s, 3);
      return -2;
    }
    return size;
  },

  web_socket_close__deps: ['$WebSockets'],
  web_socket_close: function(id) {
    var s = WebSockets.all[id];
    if (!s) return;
    delete WebSockets.all[id];
    Web.sockets--;
    Web.socketClosedAt = performance.now();
    s.chunks = [];
    s.queued = 0;
    if (s.socket) {
      s.socket.onopen = s.socket.onmessage = s.socket.onclose = s.socket.onerror = null;
      try {
        s.socket.close();
      } catch (e) {}
    }
    if (s.drain) clearTimeout(s.drain);
  },
});
