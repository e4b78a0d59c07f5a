'use strict';
// The window.open replacement, and shortcut keys left alone.

const test = require('node:test');
const assert = require('node:assert/strict');
const { html, startHarness } = require('./harness');

let harness;
let origin;
test.before(async () => {
  harness = await startHarness({
    '/dir/start': html('<input id="field"><p>start</p>'),
  });
  origin = harness.origin;
});
test.afterEach(async () => {
  await harness.closePages();
});
test.after(async () => {
  await harness.close();
});

// The program takes its shortcut keys before the page sees them; a page that
// could still post them for the player would switch slots on its own.
test('shortcut keys are left to the page: nothing posted, nothing prevented', async () => {
  const { page, sent } = await harness.openPage('/dir/start');
  await page.evaluate(() => {
    window.__keys = [];
    document.addEventListener('keydown', (e) => window.__keys.push([e.key, e.defaultPrevented]));
  });
  await page.focus('#field');
  const presses = ['Control+1', 'Control+2', 'Control+3', 'Control+4', 'Control+g', 'Control+G'];
  for (const keys of presses) await page.keyboard.press(keys);
  assert.deepEqual(await page.evaluate(() => window.__keys.filter(([key]) => key !== 'Control')),
    [['1', false], ['2', false], ['3', false], ['4', false], ['g', false], ['G', false]]);
  assert.deepEqual(await sent(), []);
});

// Stands in for the page's own window.open, which the script captures at
// installation: records every call and returns a marker object.
const PAGE_OWN_OPEN = `(() => {
  const calls = [];
  const marker = { fromPageOwnOpen: true };
  Object.defineProperty(window, '__ownOpenCalls', { value: calls });
  Object.defineProperty(window, '__ownOpenResult', { value: marker });
  window.open = function (...args) {
    calls.push(args.map((a) => (a === undefined ? '<undefined>' : a)));
    return marker;
  };
})();`;

// Calls window.open in the page and describes what came back.
function callOpen(page, args) {
  return page.evaluate((openArgs) => {
    const result = window.open(...openArgs);
    let kind = 'other';
    if (result === null) {
      kind = 'null';
    } else if (result === window.__ownOpenResult) {
      kind = 'page';
    } else if (result && result.opener === window && result.closed === false) {
      kind = 'stub';
    }
    return { kind, ownCalls: (window.__ownOpenCalls || []).slice() };
  }, args);
}

test('window.open cases', async (t) => {
  const cases = [
    { args: ['https://example.org/a'], posts: ['https://example.org/a'], result: 'stub' },
    { args: ['help/page?x=1'], posts: () => [`${origin}/dir/help/page?x=1`], result: 'stub' },
    { args: ['  HTTPS://Example.ORG/Path  ', '_blank', 'noopener'], posts: ['https://example.org/Path'], result: 'stub' },
    { args: ['//example.org/proto-relative'], posts: ['http://example.org/proto-relative'], result: 'stub' },
    { args: ['mailto:ana@example.org', '_blank', 'width=10'], own: [['mailto:ana@example.org', '_blank', 'width=10']], result: 'page' },
    { args: [' tel:123 '], own: [[' tel:123 ', '<undefined>', '<undefined>']], result: 'page' },
    { args: ['http://'], own: [['http://', '<undefined>', '<undefined>']], result: 'page' },
    { args: [], result: 'stub' },
    { args: [null], result: 'stub' },
    { args: [''], result: 'stub' },
    { args: ['   '], result: 'stub' },
    { args: ['about:blank'], result: 'stub' },
    { args: [' ABOUT:BLANK '], result: 'stub' },
  ];
  for (const c of cases) {
    await t.test(JSON.stringify(c.args), async () => {
      const { page, sent } = await harness.openPage('/dir/start', { beforeScripts: [PAGE_OWN_OPEN] });
      const outcome = await callOpen(page, c.args);
      const posts = typeof c.posts === 'function' ? c.posts() : (c.posts || []);
      assert.deepEqual(outcome, { kind: c.result, ownCalls: c.own || [] });
      assert.deepEqual(await sent(), posts.map((p) => 'open-external:' + p));
    });
  }
});

test('the stub window: location, document, close, and no address twice in a row', async () => {
  const { page, sent, errors } = await harness.openPage('/dir/start', { beforeScripts: [PAGE_OWN_OPEN] });
  const state = await page.evaluate(() => {
    const w = window.open();
    w.document.open();
    w.document.write('<p>loading</p>');
    w.document.writeln('...');
    w.document.close();
    w.location = 'https://example.org/1';
    w.location.href = 'https://example.org/1';
    w.location.href = 'https://example.org/2';
    w.location.replace('next');
    w.location.assign('https://example.org/1');
    w.location.replace('https://example.org/1');
    w.location.assign('mailto:ana@example.org');
    w.focus();
    w.blur();
    const closedBefore = w.closed;
    w.close();
    // Another window.open call has its own memory of the last address.
    window.open('https://example.org/1');
    return { href: w.location.href, closedBefore, closedAfter: w.closed, opener: w.opener === window };
  });
  assert.deepEqual(state, { href: 'about:blank', closedBefore: false, closedAfter: true, opener: true });
  assert.deepEqual(await sent(), [
    'https://example.org/1',
    'https://example.org/2',
    `${origin}/dir/next`,
    'https://example.org/1',
    'https://example.org/1',
  ].map((p) => 'open-external:' + p));
  assert.equal(await page.evaluate(() => window.__ownOpenCalls.length), 0);
  assert.deepEqual(errors, []);
});

test('without window.ipc every address goes to the page\'s own window.open', async () => {
  const { page, errors } = await harness.openPage('/dir/start', { ipc: false, beforeScripts: [PAGE_OWN_OPEN] });
  assert.deepEqual(await callOpen(page, ['https://example.org/a']),
    { kind: 'page', ownCalls: [['https://example.org/a', '<undefined>', '<undefined>']] });
  assert.equal((await callOpen(page, ['about:blank'])).kind, 'stub');
  await page.evaluate(() => { window.open().location = 'https://example.org/b'; });
  assert.equal((await page.evaluate(() => window.__ownOpenCalls.length)), 1);
  assert.deepEqual(errors, []);
});

test('the browser\'s own window.open still works as the fallback', async () => {
  const { page } = await harness.openPage('/dir/start', { ipc: false });
  const [popup] = await Promise.all([
    page.waitForEvent('popup'),
    page.evaluate((url) => { window.open(url, '_blank'); }, `${origin}/popup-page`),
  ]);
  await popup.waitForLoadState();
  assert.equal(popup.url(), `${origin}/popup-page`);
});

test('a page without a window.open function at installation gets null for other schemes', async () => {
  const { page, sent } = await harness.openPage('/dir/start', { beforeScripts: ['window.open = undefined;'] });
  assert.equal((await callOpen(page, ['mailto:ana@example.org'])).kind, 'null');
  assert.equal((await callOpen(page, ['https://example.org/a'])).kind, 'stub');
  assert.deepEqual(await sent(), ['open-external:https://example.org/a']);
});
