// The link to share: which lines of the game's show it and take it away,
// and the box in a page of stand-ins.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const address = require('../../src/platform/layer/web/address.js');
const share = require('../../src/platform/layer/web/share.js');

test('the game\'s lines: a room\'s code, and the lines that end the wait', () => {
  // [line, code, whether the wait is over]
  const cases = [
    ['Room code: ABCD-EFGH-JKMNP', 'ABCD-EFGH-JKMNP', false],
    ['Room code: ', null, false],
    ['Room code: ABCD EFGH', null, false],
    ['Room code: <b>', null, false],
    [' Room code: ABCD', null, false],
    ['vardholm: the match in room ABCD-EFGH-JKMNP begins', null, true],
    ['vardholm: cannot reach the relay at 127.0.0.1:4223', null, true],
    ['the match in room ABCD begins', null, false],
    ['', null, false],
  ];
  for (const [line, code, over] of cases) {
    assert.equal(share.roomCode(line), code, line);
    assert.equal(share.roomOver(line), over, line);
  }
});

function element() {
  const listeners = {};
  return {hidden: true, value: '', selected: false, listeners,
          addEventListener(type, f) { listeners[type] = f; },
          querySelector(selector) { return this.parts[selector] || null; },
          focus() {}, select() { this.selected = true; }, setSelectionRange() {}, parts: {}};
}

function page() {
  const box = element(), field = element(), copy = element();
  copy.parts = {'.ask': element(), '.done': element()};
  copy.parts['.ask'].hidden = false;
  const byId = {'share': box, 'share-link': field, 'share-copy': copy};
  return {box, field, copy, doc: {getElementById: (id) => byId[id] || null}};
}

const location = {origin: 'http://127.0.0.1:8080', pathname: '/', search: '?host&server=relay.example'};
const link = 'http://127.0.0.1:8080/?join=ABCD-EFGH-JKMNP&server=relay.example';

test('the box shows the link at the code and goes at the match', () => {
  const p = page();
  const logged = [];
  const log = console.log;
  console.log = (line) => logged.push(line);
  try {
    const line = share.follow(p.doc, address, location, null);
    line('vardholm: a line before any room');
    assert.equal(p.box.hidden, true);
    line('Room code: ABCD-EFGH-JKMNP');
    assert.equal(p.box.hidden, false);
    assert.equal(p.field.value, link);
    assert.deepEqual(logged, ['Browser link: ' + link]);
    line('vardholm: the match in room ABCD-EFGH-JKMNP begins');
    assert.equal(p.box.hidden, true);
  } finally {
    console.log = log;
  }
});

test('the copy button: the clipboard where it takes the text, the text selected where not', async () => {
  const written = [];
  const cases = [
    ['no clipboard', null, true, []],
    ['a clipboard', {writeText: (t) => { written.push(t); return Promise.resolve(); }}, false, [link]],
    ['a clipboard that refuses', {writeText: () => Promise.reject(new Error('no'))}, true, []],
  ];
  const log = console.log;
  console.log = () => {};
  try {
    for (const [what, clipboard, selected, copied] of cases) {
      written.length = 0;
      const p = page();
      share.follow(p.doc, address, location, clipboard)('Room code: ABCD-EFGH-JKMNP');
      p.copy.listeners.click();
      await new Promise((resolve) => setTimeout(resolve, 0));
      assert.equal(p.field.selected, selected, what);
      assert.deepEqual(written, copied, what);
      assert.equal(p.copy.parts['.done'].hidden, copied.length === 0, what);
    }
  } finally {
    console.log = log;
  }
});

test('a page without the box goes on without it', () => {
  const line = share.follow({getElementById: () => null}, address, location, null);
  line('Room code: ABCD-EFGH-JKMNP');
});
