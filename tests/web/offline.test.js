// The offline copy's answers under Node: a site of a few files, caches and
// a server of the test's own, online, offline and slow, with the faults an
// update meets (a file cut short, a file of another build, a partial answer).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const {OfflineCopy, PREFIX, NETWORK_MS} = require('../../src/platform/layer/web/offline.js');

const SCOPE = 'https://games.example/vardholm/';
const sha = (text) => crypto.createHash('sha256').update(text).digest('hex');

// The caches a service worker sees: named caches of responses by address
// (a Request or a string), matched with or without the query.
class Cache {
  constructor(room) { this.entries = new Map(); this.room = room; }
  async put(address, response) {
    if (this.entries.size >= this.room) throw new Error('QuotaExceededError');
    this.entries.set(String(address.url || address), response.clone());
  }
  async match(address, options) {
    const key = String(address.url || address);
    const bare = (url) => url.split('?')[0];
    for (const [url, response] of this.entries) {
      if (url === key || (options && options.ignoreSearch && bare(url) === bare(key))) return response.clone();
    }
    return undefined;
  }
}
class Caches {
  constructor() { this.named = new Map(); this.room = Infinity; }
  async open(name) {
    if (!this.named.has(name)) this.named.set(name, new Cache(this.room));
    return this.named.get(name);
  }
  async keys() { return [...this.named.keys()]; }
  async delete(name) { return this.named.delete(name); }
}

// A server of files by name ("" the page) that can be offline, slow (its
// answers come after `delay` ms of the test's clock) or answer a file as
// the test says instead.
class Server {
  constructor(files) {
    this.files = Object.assign({}, files);
    this.online = true;
    this.delay = 0;
    this.status = {};
    this.asked = [];
  }
  fetch(input) {
    const url = String(input.url || input);
    this.asked.push(url);
    if (!this.online) return Promise.reject(new TypeError('Failed to fetch'));
    const name = url.slice(SCOPE.length).split('?')[0];
    const body = this.files[name === 'index.html' ? '' : name];
    const answer = body === undefined ? new Response('not found', {status: 404})
                                      : new Response(body, {status: this.status[name] || 200,
                                                            headers: {'Content-Type': 'text/plain'}});
    return new Promise((resolve) => setTimeout(() => resolve(answer), this.delay));
  }
}

// A site's first build and what its service worker is made of.
const FIRST = {'': '<!DOCTYPE html> the page', 'vardholm.js': 'the script, build 1', 'vardholm.wasm': 'the program, build 1',
               'fonts/face.ttf': 'a face'};
function listing(files) {
  const listed = {};
  for (const [name, body] of Object.entries(files)) listed[name === '' ? './' : name] = sha(body);
  return listed;
}
// The test's clock runs a hundred times faster than the worker's.
const fast = (fn, ms) => setTimeout(fn, ms / 100);
function copyOf(files, server, caches, version) {
  return new OfflineCopy({version: version || sha(JSON.stringify(listing(files))).slice(0, 16), files: listing(files),
                          scope: SCOPE, caches, fetch: (r, o) => server.fetch(r, o), subtle: crypto.webcrypto.subtle,
                          setTimeout: fast, clearTimeout});
}
async function text(response) { return response === null ? null : response.text(); }
const get = (address) => new Request(SCOPE + address);

test('the site\'s files from the copy, with and without a query, online, offline and slow', async () => {
  const server = new Server(Object.assign({'notes.txt': 'notes, online'}, FIRST));
  const caches = new Caches();
  const copy = copyOf(FIRST, server, caches);
  await copy.install();
  await copy.activate();
  // The server now has other bytes for everything: the copy still answers
  // the site's files, the network what the copy does not hold.
  server.files = {'': 'page 2', 'vardholm.js': 'script 2', 'vardholm.wasm': 'program 2', 'fonts/face.ttf': 'face 2',
                  'notes.txt': 'notes 2'};
  // [address, online, offline, slow (past the network's time)]
  const cases = [
    ['', FIRST[''], FIRST[''], FIRST['']],
    ['?computer=hard', FIRST[''], FIRST[''], FIRST['']],
    ['?computer&nolock#x', FIRST[''], FIRST[''], FIRST['']],
    ['index.html', FIRST[''], FIRST[''], FIRST['']],
    ['index.html?lang=en', FIRST[''], FIRST[''], FIRST['']],
    ['vardholm.wasm', FIRST['vardholm.wasm'], FIRST['vardholm.wasm'], FIRST['vardholm.wasm']],
    ['vardholm.wasm?v=2', FIRST['vardholm.wasm'], FIRST['vardholm.wasm'], FIRST['vardholm.wasm']],
    ['vardholm.js', FIRST['vardholm.js'], FIRST['vardholm.js'], FIRST['vardholm.js']],
    ['fonts/face.ttf?x', FIRST['fonts/face.ttf'], FIRST['fonts/face.ttf'], FIRST['fonts/face.ttf']],
    ['notes.txt', 'notes 2', null, null],
    ['notes.txt?fresh', 'notes 2', null, null],
    ['missing.png', 'not found', null, null],
  ];
  for (const [address, online, offline, slow] of cases) {
    server.online = true;
    server.delay = 0;
    assert.equal(await text(await copy.answer(get(address))), online, `${address || 'the page'} online`);
    server.online = false;
    assert.equal(await text(await copy.answer(get(address))), offline, `${address || 'the page'} offline`);
    server.online = true;
    server.delay = 2 * NETWORK_MS / 100;
    assert.equal(await text(await copy.answer(get(address))), slow, `${address || 'the page'} with a slow server`);
  }
  // A slow server that answers within the network's time is waited for.
  server.delay = NETWORK_MS / 100 / 3;
  assert.equal(await text(await copy.answer(get('notes.txt'))), 'notes 2');
});

test('a version is kept only whole, every file as listed', async () => {
  const cut = (body) => body.slice(0, body.length >> 1);
  // [what, how the server's site differs from the list]
  const faults = [
    ['a program cut short', (s) => { s.files['vardholm.wasm'] = cut(FIRST['vardholm.wasm']); }],
    ['a program of another build', (s) => { s.files['vardholm.wasm'] = 'the program, build 2'; }],
    ['a missing face', (s) => { delete s.files['fonts/face.ttf']; }],
    ['a partial answer', (s) => { s.status['vardholm.wasm'] = 206; }],
    ['a page of another build', (s) => { s.files[''] = 'another page'; }],
    ['no network', (s) => { s.online = false; }],
    ['no room for the whole copy', (s, c) => { c.room = 2; }],
  ];
  for (const [what, fault] of faults) {
    const caches = new Caches();
    // An earlier version in the copy, and a cache of someone else's.
    const old = {'': 'old page', 'vardholm.js': 'old script', 'vardholm.wasm': 'old program', 'fonts/face.ttf': 'a face'};
    const before = copyOf(old, new Server(old), caches);
    await before.install();
    await (await caches.open('another-site')).put(SCOPE + 'x', new Response('x'));
    const server = new Server(FIRST);
    fault(server, caches);
    const copy = copyOf(FIRST, server, caches);
    await assert.rejects(copy.install(), undefined, `${what}: installed`);
    caches.room = Infinity;
    assert.deepEqual((await caches.keys()).sort(), [before.cacheName, 'another-site'].sort(), `${what}: the caches`);
    // The old version still answers, whole.
    assert.equal(await text(await before.answer(get('vardholm.wasm?v'))), 'old program', what);
    // Mended, the new version installs and, active, drops the old one only.
    const mended = copyOf(FIRST, new Server(FIRST), caches);
    await mended.install();
    await mended.activate();
    assert.deepEqual((await caches.keys()).sort(), [mended.cacheName, 'another-site'].sort(), `${what}: mended`);
    for (const name of Object.keys(FIRST)) {
      assert.equal(await text(await mended.answer(get(name))), FIRST[name], `${what}: ${name || 'the page'}`);
    }
  }
});

test('a version is named by its list', () => {
  const a = listing(FIRST), b = listing(Object.assign({}, FIRST, {'vardholm.wasm': 'the program, build 2'}));
  assert.notEqual(a['vardholm.wasm'], b['vardholm.wasm']);
  const caches = new Caches(), server = new Server(FIRST);
  assert.ok(copyOf(FIRST, server, caches, 'abc').cacheName === PREFIX + 'abc');
  // Addresses outside the site's folder are none of its files.
  const copy = copyOf(FIRST, server, caches);
  for (const url of ['https://games.example/vardholm', 'https://games.example/other/vardholm.js',
                     'https://games.example/vardholm/../vardholm.js', SCOPE + 'vardholm.js/']) {
    assert.equal(copy.fileOf(url), null, url);
  }
  assert.equal(copy.fileOf(SCOPE + 'vardholm.js?x#y'), 'vardholm.js');
  assert.equal(copy.fileOf(SCOPE + '#top'), './');
});
