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

test('online, the relay is the broker\'s WebSocket port, the page\'s own host by default', () => {
  // [query, the page's host, command line]
  const cases = [
    ['?host', 'games.example', '"--host" "--server=games.example:4223"'],
    ['?host', '', '"--host" "--server=127.0.0.1:4223"'],
    ['?host', '[::1]', '"--host" "--server=[::1]:4223"'],
    ['?join=ABCD-EFGH-JKMNP', 'games.example', '"--join=ABCD-EFGH-JKMNP" "--server=games.example:4223"'],
    ['?join=abcd&server=relay.example', 'games.example', '"--join=abcd" "--server=relay.example:4223"'],
    ['?server=relay.example:443&host', 'games.example', '"--host" "--server=relay.example:443"'],
    ['?host&server=relay.example%3A8443', 'x', '"--host" "--server=relay.example:8443"'],
    ['?host&server=[::1]:9222', 'x', '"--host" "--server=[::1]:9222"'],
    ['?host&server=', 'games.example', '"--host" "--server=games.example:4223"'],
    ['?host&server=a&server=b', 'x', '"--host" "--server=a:4223"'],
    ['?host&server=a%20b', 'x', '"--host" "--server=a b:4223"'],
    ['?nolock&join=K&lang=en', 'x', '"--join=K" "--lang=en" "--server=x:4223"'],
    // Without a room, a server is the game's to refuse or ignore, as typed.
    ['?server=relay.example', 'x', '"--server=relay.example"'],
    ['?computer', 'games.example', '"--computer"'],
  ];
  for (const [search, host, line] of cases) assert.equal(address.commandLine(search, host), line, search);
});

test('the relay\'s WebSocket address follows the page\'s scheme', () => {
  const cases = [
    ['127.0.0.1', 4223, 'http:', 'ws://127.0.0.1:4223/'],
    ['relay.example', 443, 'https:', 'wss://relay.example:443/'],
    ['[::1]', 4223, 'https:', 'wss://[::1]:4223/'],
    ['relay.example', 4223, 'file:', 'ws://relay.example:4223/'],
  ];
  for (const [host, port, scheme, url] of cases) assert.equal(address.relayUrl(host, port, scheme), url, scheme);
});

test('the link to share is this page joining the room, through the same relay', () => {
  const page = (search) => ({origin: 'https://games.example', pathname: '/vardholm/', search});
  const cases = [
    ['?host', 'https://games.example/vardholm/?join=ABCD-EFGH-JKMNP'],
    ['?host&server=relay.example:443', 'https://games.example/vardholm/?join=ABCD-EFGH-JKMNP&server=relay.example%3A443'],
    ['?nolock&host&lang=en&computer', 'https://games.example/vardholm/?join=ABCD-EFGH-JKMNP'],
    ['?host&server=a%26b', 'https://games.example/vardholm/?join=ABCD-EFGH-JKMNP&server=a%26b'],
  ];
  for (const [search, link] of cases) assert.equal(address.shareLink(page(search), 'ABCD-EFGH-JKMNP'), link, search);
});
