// The page's address as the game's command line.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const address = require('../../src/platform/layer/web/address.js');

test('the game\'s options become switches, and the page\'s own parameters do not', () => {
  const cases = [
    ['', ''],
    ['?', ''],
    ['?computer', '"--computer"'],
    ['?computer=hard', '"--computer=hard"'],
    ['?computer=hard&side=left', '"--computer=hard:left"'],
    ['?side=left&computer', '"--computer=:left"'],
    ['?lang=en&computer=easy', '"--lang=en" "--computer=easy"'],
    ['?LANG=en', '"--LANG=en"'],
    ['?nolock', ''],
    ['?nolock&computer=hard', '"--computer=hard"'],
    ['?utm_source=mail&computer=hard', '"--computer=hard"'],
    ['?side=left', ''],
    ['?help', '"--help"'],
    ['?computer=hard%20--lang=en', '"--computer=hard --lang=en"'],
    ['?lang=en+GB', '"--lang=en GB"'],
    ['?lang=%E0%A4%A', ''],
    ['?lang=a%22b', '"--lang=a\\"b"'],
  ];
  for (const [search, line] of cases) assert.equal(address.commandLine(search), line, search);
});

test('a quoted argument comes back whole by the command line\'s splitting rules', () => {
  // [argument, as quoted]
  const cases = [
    ['a', '"a"'],
    ['a b', '"a b"'],
    ['a"b', '"a\\"b"'],
    ['a\\"b', '"a\\\\\\"b"'],
    ['a\\', '"a\\\\"'],
    ['a\\b', '"a\\b"'],
    ['', '""'],
  ];
  for (const [argument, quoted] of cases) assert.equal(address.quote(argument), quoted, argument);
});
