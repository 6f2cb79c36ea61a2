// Which keys the page keeps from the browser, and what the game gets.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const keys = require('../../src/platform/layer/web/keys.js');

// The layer's table as the page receives it (web_name_key), for the keys
// these cases use: the browser's names, letters in capitals.
const NAMES = {Escape: 0x1B, Enter: 0x0D, ' ': 0x20, '/': 0xBF, A: 0x41, Q: 0x51, R: 0x52, Z: 0x5A, 0: 0x30, 9: 0x39,
               F1: 0x70, F4: 0x73, F5: 0x74, F11: 0x7A, F12: 0x7B, ArrowLeft: 0x25, Shift: 0x10};

test('virtual keys', () => {
  const cases = [['a', 0x41], ['Z', 0x5A], ['0', 0x30], ['9', 0x39], [' ', 0x20], ['/', 0xBF], ['?', 0xBF],
                 ['Escape', 0x1B], ['Enter', 0x0D], ['F1', 0x70], ['F12', 0x7B], ['F13', 0], ['F0', 0],
                 ['ArrowLeft', 0x25], ['Shift', 0x10], ['ж', 0], ['.', 0], ['Dead', 0], ['', 0],
                 [undefined, 0], ['constructor', 0], ['toString', 0], ['__proto__', 0], ['hasOwnProperty', 0]];
  for (const [key, vk] of cases) assert.equal(keys.virtualKey(key, NAMES), vk, JSON.stringify(key));
  // Before the layer has named its keys the page passes none on.
  for (const names of [undefined, {}]) assert.equal(keys.virtualKey('Escape', names), 0);
});

test('what each key does, and whether the browser keeps it', () => {
  const none = null;
  // [what, event, down, About box open, action]
  const cases = [
    ['Escape', {key: 'Escape'}, true, false, {kind: 'keyDown', code: 0x1B, keep: true}],
    ['Escape released', {key: 'Escape'}, false, false, {kind: 'keyUp', code: 0x1B, keep: true}],
    ['Enter without the box is the browser\'s', {key: 'Enter'}, true, false, {kind: 'keyDown', code: 0x0D, keep: false}],
    ['Enter in the box', {key: 'Enter'}, true, true, {kind: 'keyDown', code: 0x0D, keep: true}],
    ['Space in the box', {key: ' '}, true, true, {kind: 'keyDown', code: 0x20, keep: true}],
    ['Space without the box', {key: ' '}, true, false, {kind: 'keyDown', code: 0x20, keep: false}],
    ['a letter', {key: 'a'}, true, false, {kind: 'keyDown', code: 0x41, keep: false}],
    ['F5 reloads', {key: 'F5'}, true, false, {kind: 'keyDown', code: 0x74, keep: false}],
    ['F11 goes full screen', {key: 'F11'}, true, true, {kind: 'keyDown', code: 0x7A, keep: false}],
    ['Ctrl+R', {key: 'r', ctrlKey: true}, true, false, none],
    ['Ctrl+Escape', {key: 'Escape', ctrlKey: true}, true, false, none],
    ['Meta+Q', {key: 'q', metaKey: true}, true, false, none],
    ['Alt+/', {key: '/', code: 'Slash', altKey: true}, true, false, {kind: 'sysChar', code: 47, keep: true}],
    ['Alt+?', {key: '?', code: 'Slash', altKey: true, shiftKey: true}, true, false, {kind: 'sysChar', code: 63, keep: true}],
    ['Alt+Shift+/ on a layout without "?"', {key: '.', code: 'Slash', altKey: true, shiftKey: true}, true, false,
     {kind: 'sysChar', code: 63, keep: true}],
    ['Alt+/ released', {key: '/', code: 'Slash', altKey: true}, false, false, {kind: null, code: 47, keep: true}],
    ['Ctrl+Alt+/', {key: '/', code: 'Slash', altKey: true, ctrlKey: true}, true, false, none],
    ['Alt+F4', {key: 'F4', altKey: true}, true, false, {kind: 'sysKeyDown', code: 0x73, keep: false}],
    ['Escape held, repeated', {key: 'Escape', repeat: true}, true, false,
     {kind: 'keyDown', code: 0x1B, keep: true, repeat: true}],
    ['Alt+F4 held, repeated', {key: 'F4', altKey: true, repeat: true}, true, false,
     {kind: 'sysKeyDown', code: 0x73, keep: false, repeat: true}],
    ['Escape released after a hold', {key: 'Escape', repeat: true}, false, false,
     {kind: 'keyUp', code: 0x1B, keep: true}],
    ['Alt+Escape', {key: 'Escape', altKey: true}, true, false, {kind: 'sysKeyDown', code: 0x1B, keep: false}],
    ['Alt+Enter in the box', {key: 'Enter', altKey: true}, true, true, {kind: 'sysKeyDown', code: 0x0D, keep: false}],
    ['a key the game never sees', {key: 'ж'}, true, false, none],
    ['Dead', {key: 'Dead'}, true, false, none],
  ];
  for (const [what, event, down, dialog, want] of cases) {
    assert.deepEqual(keys.keyAction(event, down, dialog, NAMES), want, what);
  }
});
