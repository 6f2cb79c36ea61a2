// The page's sockets (sockets.js) under stand-ins for Emscripten's library
// and the browser's WebSocket: the byte stream read back whole however the
// relay's messages split it, the end of the stream after the last byte,
// the bounded queue, and the wait ended by every change.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const address = require('../../src/platform/layer/web/address.js');

const SOURCE = fs.readFileSync(path.join(__dirname, '../../src/platform/layer/web/sockets.js'), 'utf8');

class FakeSocket {
  constructor(url) {
    if (!/^wss?:\/\//.test(url)) throw new SyntaxError('not a WebSocket address');
    this.url = url;
    this.bufferedAmount = 0;
    this.sent = [];
    this.closed = false;
    FakeSocket.made.push(this);
  }
  send(bytes) { this.sent.push(Array.from(bytes)); }
  close() { this.closed = true; }
}

// A fresh library: its functions, the program's memory, and how many
// times the program's wait was ended.
function library(protocol = 'http:') {
  FakeSocket.made = [];
  const lib = {};
  const heap = new Uint8Array(1 << 16);
  const context = {
    LibraryManager: {library: lib},
    mergeInto: (into, from) => Object.assign(into, from),
    HEAPU8: heap,
    UTF8ToString: (at) => { let s = ''; while (heap[at]) s += String.fromCharCode(heap[at++]); return s; },
    VardholmAddress: address,
    location: {protocol},
    WebSocket: FakeSocket,
    TextEncoder,
    Uint8Array,
    console: {error: () => {}, log: () => {}},
    setTimeout, clearTimeout, Math, performance,
  };
  vm.createContext(context);
  vm.runInContext(SOURCE, context);
  const wakes = {count: 0};
  context.Web = {waking: () => { wakes.count++; }, sockets: 0, socketClosedAt: null};
  context.WebSockets = lib.$WebSockets;
  const text = (s, at) => { for (let i = 0; i < s.length; ++i) heap[at + i] = s.charCodeAt(i); heap[at + s.length] = 0; return at; };
  return {lib, heap, wakes, text, web: context.Web, socket: () => FakeSocket.made[FakeSocket.made.length - 1]};
}

function connected(t) {
  const id = t.lib.web_socket_open();
  assert.equal(t.lib.web_socket_connect(id, t.text('relay.example', 100), 4223), 0);
  const ws = t.socket();
  ws.onopen();
  return {id, ws};
}

// Reads until nothing is left (64 KiB at most, so that a queue that never
// empties fails rather than hangs).
function readAll(t, id, size) {
  const out = [];
  for (let n; out.length <= 1 << 16 && (n = t.lib.web_socket_read(id, 1000, size)) > 0;)
    out.push(...t.heap.subarray(1000, 1000 + n));
  return out;
}

test('connecting: the address by the page\'s scheme, open, refused', () => {
  for (const [scheme, url] of [['http:', 'ws://relay.example:4223/'], ['https:', 'wss://relay.example:4223/']]) {
    const t = library(scheme);
    const id = t.lib.web_socket_open();
    assert.equal(t.lib.web_socket_connect(id, t.text('relay.example', 100), 4223), 0);
    assert.equal(t.socket().url, url);
    assert.equal(t.socket().binaryType, 'arraybuffer');
    assert.equal(t.lib.web_socket_state(id), 0);
    assert.equal(t.lib.web_socket_writable(id), 0);
    t.socket().onopen();
    assert.equal(t.lib.web_socket_state(id), 1);
    assert.equal(t.lib.web_socket_writable(id), 1);
    assert.equal(t.wakes.count, 1);
  }
  const t = library();
  const id = t.lib.web_socket_open();
  t.lib.web_socket_connect(id, t.text('relay.example', 100), 4223);
  t.socket().onclose({wasClean: false});
  assert.equal(t.lib.web_socket_state(id), 3, 'a connection that never opened failed');
  assert.equal(t.lib.web_socket_connect(id, t.text('relay.example', 100), 4223), -1, 'connected twice');
  assert.equal(t.lib.web_socket_state(12345), 3, 'a socket never opened');
});

// A hidden page goes on ticking while the program holds a socket, and for
// a while after it closes one (web.js, Web.awake): the count the page keeps.
test('the page knows how many sockets the program holds, and when it closed one', () => {
  const t = library();
  const first = t.lib.web_socket_open(), second = t.lib.web_socket_open();
  assert.equal(t.web.sockets, 2);
  t.lib.web_socket_close(first);
  assert.equal(t.web.sockets, 1);
  assert.ok(t.web.socketClosedAt !== null, 'the close is timed');
  t.lib.web_socket_close(first);
  assert.equal(t.web.sockets, 1, 'a socket closed twice counts once');
  t.lib.web_socket_close(second);
  assert.equal(t.web.sockets, 0);
});

test('the stream comes back whole however the messages split it, then its end', () => {
  const stream = Array.from('MSG vh.X.h 1 5\r\nhello\r\nPING\r\n', (c) => c.charCodeAt(0));
  // [how the relay splits the stream, how much each read asks, how it ends]
  const cases = [
    ['one message', [stream.length], 4096, 'clean'],
    ['a byte a message', stream.map(() => 1), 4096, 'clean'],
    ['split mid-line, read a byte at a time', [3, 13, 1, 0, 15], 1, 'reset'],
    ['split mid-line, short reads', [20, 9], 7, 'error'],
  ];
  for (const [what, parts, size, end] of cases) {
    const t = library();
    const {id, ws} = connected(t);
    let at = 0;
    for (const n of parts) {
      const wakes = t.wakes.count;
      ws.onmessage({data: new Uint8Array(stream.slice(at, at + n)).buffer});
      // Every message with bytes ends the program's wait.
      assert.equal(t.wakes.count, wakes + (n > 0 ? 1 : 0), what);
      at += n;
    }
    const wakes = t.wakes.count;
    assert.equal(t.lib.web_socket_queued(id), stream.length, what);
    if (end === 'clean') ws.onclose({wasClean: true});
    if (end === 'reset') ws.onclose({wasClean: false});
    if (end === 'error') ws.onerror();
    assert.equal(t.wakes.count, wakes + 1, what + ': the end ends the wait');
    // The bytes received before the end are all read.
    assert.deepEqual(readAll(t, id, size), stream, what);
    assert.equal(t.lib.web_socket_queued(id), 0, what);
    assert.equal(t.lib.web_socket_state(id), end === 'clean' ? 2 : 3, what);
    assert.equal(t.lib.web_socket_writable(id), 0, what);
  }
});

test('text messages are their UTF-8 bytes', () => {
  const t = library();
  const {id, ws} = connected(t);
  ws.onmessage({data: 'PING\r\n'});
  assert.deepEqual(readAll(t, id, 64), Array.from('PING\r\n', (c) => c.charCodeAt(0)));
});

test('more than the queue holds drops the connection and every byte of it', () => {
  const t = library();
  const limit = t.lib.$WebSockets.QUEUE_LIMIT;
  // [what, messages' sizes]
  const cases = [['one huge message', [limit + 1]], ['many unread', [limit / 2, limit / 2, 1]]];
  for (const [what, sizes] of cases) {
    const {id, ws} = connected(t);
    for (const n of sizes) if (ws.onmessage) ws.onmessage({data: new ArrayBuffer(n)});
    assert.equal(t.lib.web_socket_state(id), 3, what);
    assert.equal(t.lib.web_socket_queued(id), 0, what);
    assert.equal(ws.closed, true, what);
    assert.equal(ws.onmessage, null, what);
  }
  const {id, ws} = connected(t);
  ws.onmessage({data: new ArrayBuffer(limit)});
  assert.equal(t.lib.web_socket_state(id), 1, 'exactly the limit is kept');
});

test('sending: whole messages, refused while the browser holds too much, told when it has room', async () => {
  const t = library();
  const {id, ws} = connected(t);
  t.heap.set([1, 2, 3], 2000);
  assert.equal(t.lib.web_socket_send(id, 2000, 3), 3);
  assert.deepEqual(ws.sent, [[1, 2, 3]]);
  ws.bufferedAmount = t.lib.$WebSockets.SEND_LIMIT;
  assert.equal(t.lib.web_socket_writable(id), 0);
  assert.equal(t.lib.web_socket_send(id, 2000, 3), -1);
  assert.equal(ws.sent.length, 1);
  const before = t.wakes.count;
  await new Promise((resolve) => setTimeout(resolve, 30));
  assert.equal(t.wakes.count, before, 'woken while still full');
  ws.bufferedAmount = 0;
  await new Promise((resolve) => setTimeout(resolve, 30));
  assert.equal(t.wakes.count, before + 1, 'not woken when the room came');
  assert.equal(t.lib.web_socket_writable(id), 1);
  ws.onclose({wasClean: true});
  assert.equal(t.lib.web_socket_send(id, 2000, 3), -2, 'sent on a closed socket');
});

test('closing by the program forgets the socket; its late events change nothing', () => {
  const t = library();
  const {id, ws} = connected(t);
  ws.onmessage({data: new ArrayBuffer(10)});
  const handler = ws.onmessage;
  t.lib.web_socket_close(id);
  assert.equal(ws.closed, true);
  assert.equal(ws.onmessage, null);
  handler({data: new ArrayBuffer(10)});
  assert.equal(t.lib.web_socket_queued(id), 0);
  assert.equal(t.lib.web_socket_state(id), 3);
  assert.equal(t.lib.web_socket_read(id, 1000, 10), 0);
});
