'use strict';
// Forwarded shortcuts and the window.open replacement.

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

// Dispatches a keydown at an input of the page and tells whether the default
// action was prevented and whether the page's own listener still saw it.
function pressSynthetic(page, keys) {
  return page.evaluate((s) => {
    let pageSaw = false;
    const listener = () => { pageSaw = true; };
    document.addEventListener('keydown', listener);
    const event = new KeyboardEvent('keydown', {
      key: s.key, ctrlKey: !!s.ctrl, shiftKey: !!s.shift, altKey: !!s.alt, metaKey: !!s.meta,
      bubbles: true, cancelable: true,
    });
    const notCancelled = document.getElementById('field').dispatchEvent(event);
    document.removeEventListener('keydown', listener);
    return { prevented: !notCancelled, pageSaw };
  }, keys);
}

test('shortcut keys and their modifiers', async () => {
  const cases = [
    { key: '1', ctrl: true, post: 'shortcut:1' },
    { key: '2', ctrl: true, post: 'shortcut:2' },
    { key: '3', ctrl: true, post: 'shortcut:3' },
    { key: '4', ctrl: true, post: 'shortcut:4' },
    { key: 'g', ctrl: true, post: 'shortcut:g' },
    { key: 'G', ctrl: true, post: 'shortcut:g' },
    { key: '1', ctrl: true, shift: true, post: null },
    { key: '1', ctrl: true, alt: true, post: null },
    { key: 'g', ctrl: true, meta: true, post: null },
    { key: '1', post: null },
    { key: 'g', alt: true, post: null },
    { key: '5', ctrl: true, post: null },
    { key: 'h', ctrl: true, post: null },
  ];
  const { page, sent } = await harness.openPage('/dir/start');
  // One page for the whole table; each row is compared with what it posted.
  const describe = (c) => ['ctrl', 'shift', 'alt', 'meta'].filter((m) => c[m]).concat(c.key).join('+');
  const actual = [];
  const expected = [];
  for (const c of cases) {
    const before = (await sent()).length;
    const outcome = await pressSynthetic(page, c);
    actual.push({ keys: describe(c), ...outcome, posted: (await sent()).slice(before) });
    expected.push({ keys: describe(c), prevented: c.post !== null, pageSaw: true, posted: c.post ? [c.post] : [] });
  }
  assert.deepEqual(actual, expected);
});

test('real key presses reach the listener before the page can stop them', async () => {
  const { page, sent } = await harness.openPage('/dir/start');
  await page.evaluate(() => {
    window.addEventListener('keydown', (e) => e.stopImmediatePropagation(), true);
  });
  await page.focus('#field');
  await page.keyboard.press('Control+3');
  await page.keyboard.press('Control+Shift+Digit1');
  await page.keyboard.press('Control+g');
  assert.deepEqual(await sent(), ['shortcut:3', 'shortcut:g']);
});

test('without window.ipc shortcuts are swallowed but not posted', async () => {
  const { page, errors } = await harness.openPage('/dir/start', { ipc: false });
  assert.deepEqual(await pressSynthetic(page, { key: '2', ctrl: true }), { prevented: true, pageSaw: true });
  assert.deepEqual(errors, []);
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
