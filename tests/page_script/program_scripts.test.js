'use strict';
// The two script texts the program evaluates in a slot's page, exactly as
// the shell writes them, against the page script.

const test = require('node:test');
const assert = require('node:assert/strict');
const { html, startHarness } = require('./harness');

let harness;
test.before(async () => {
  harness = await startHarness({
    '/login': html(`
      <iframe id="player" src="/frame/player.twitch.tv/?channel=a"></iframe>
      <form><input id="user" name="login"><input id="pass" type="password"></form>`),
  });
});
test.afterEach(async () => {
  await harness.closePages();
});
test.after(async () => {
  await harness.close();
});

const perfScript = (mode, eco) =>
  `window.__brindovaSetPerf && window.__brindovaSetPerf('${mode}', ${eco});`;
const credsScript = (origin, list) =>
  `window.location.origin === ${JSON.stringify(origin)} && ` +
  `window.__brindovaSetSavedCreds && window.__brindovaSetSavedCreds(${list});`;

test('the performance script sets the frame mode and the eco flag', async () => {
  const { page, errors } = await harness.openPage('/login');
  const state = () => page.evaluate(() => {
    const id = requestAnimationFrame(() => {});
    cancelAnimationFrame(id);
    return { throttled: id > 900000, playerSrc: document.getElementById('player').getAttribute('src') };
  });
  assert.deepEqual(await state(), { throttled: true, playerSrc: 'about:blank' });
  await page.evaluate(perfScript('full', false));
  assert.deepEqual(await state(), { throttled: false, playerSrc: '/frame/player.twitch.tv/?channel=a' });
  await page.evaluate(perfScript('hidden', true));
  assert.deepEqual(await state(), { throttled: true, playerSrc: 'about:blank' });
  assert.deepEqual(errors, []);
});

test('the saved-login script with JSON escapes fills the exact texts', async () => {
  const { page, errors } = await harness.openPage('/login');
  // Written by hand the way the shell escapes: quotes, backslashes, a slash,
  // a non-ASCII letter as \u escape.
  const list = `[{"origin":"${harness.origin}","username":"ana \\"a\\" \\\\ b","password":"p\\u00e9\\/x"}]`;
  await page.evaluate(credsScript(harness.origin, list));
  assert.deepEqual(await page.evaluate(() => [
    document.getElementById('user').value, document.getElementById('pass').value,
  ]), ['ana "a" \\ b', 'p\u00e9/x']);

  await page.evaluate(credsScript(harness.origin, '[]'));
  assert.equal(await page.evaluate(() => document.querySelectorAll('[data-brindova-autofilled]').length), 0);
  assert.deepEqual(errors, []);
});

test('both scripts do nothing in a document without the page script', async () => {
  const { page, errors } = await harness.openPage('/login', { pageScript: false });
  assert.equal(await page.evaluate(perfScript('hidden', false)), undefined);
  assert.equal(await page.evaluate(
    credsScript(harness.origin, '[{"origin":"x","username":"","password":"y"}]')), undefined);
  assert.deepEqual(errors, []);
});

test('the saved-login script reaches no document of another origin, whatever the page redefines', async () => {
  const { page, errors } = await harness.openPage('/login');
  const other = `http://localhost:${harness.port}`;
  const kept = await page.evaluate((claimed) => {
    window.__got = [];
    window.__brindovaSetSavedCreds = (list) => window.__got.push(list);
    const tries = [
      () => Object.defineProperty(Location.prototype, 'origin', { get: () => claimed }),
      () => Object.defineProperty(window.location, 'origin', { get: () => claimed }),
      () => Object.defineProperty(window, 'location', { get: () => ({ origin: claimed }) }),
      () => Object.defineProperty(window, 'window', { get: () => ({ location: { origin: claimed } }) }),
    ];
    return tries.map((attempt) => { try { attempt(); return 'done'; } catch (e) { return 'refused'; } });
  }, other);
  // Whatever the page managed to define, the document's own origin stands.
  assert.equal(await page.evaluate(() => window.location.origin), harness.origin, `page tried: ${kept}`);
  await page.evaluate(credsScript(other, '[{"origin":"' + other + '","username":"ana","password":"segredo"}]'));
  assert.deepEqual(await page.evaluate(() => window.__got), []);
  await page.evaluate(credsScript(harness.origin, '[]'));
  assert.deepEqual(await page.evaluate(() => window.__got), [[]]);
  assert.deepEqual(errors, []);
});
