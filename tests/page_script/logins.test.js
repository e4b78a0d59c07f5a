'use strict';
// Saved-login fill and login capture.

const test = require('node:test');
const assert = require('node:assert/strict');
const { html, startHarness } = require('./harness');

const PAGES = {
  '/blank': html('<p>blank</p>'),
  // A search box outside the form must never receive the user name.
  '/login': html(`
    <header><input id="search" name="q"></header>
    <form id="form" action="/landing" target="sink">
      <input id="user" name="username">
      <input id="pass" type="password">
      <button id="go" type="button"><span id="go-label">Entrar</span></button>
      <input id="send" type="submit" value="Enviar">
      <textarea id="notes"></textarea>
    </form>
    <div id="plain">not a button</div>
    <iframe name="sink"></iframe>`),
  '/dialog': html(`
    <input id="outside" name="login">
    <div role="dialog">
      <input id="email" type="email">
      <input id="user" name="x1">
      <input id="pass" type="password">
      <div role="button" id="go">Entrar</div>
    </div>`),
  '/loose': html('<input id="user" name="whatever"><input id="pass" type="password">'),
  '/hints': html(`
    <form>
      <input id="hiddenUser" name="user" style="display:none">
      <input type="hidden" name="token" value="t">
      <input id="nick" name="nickname">
      <input id="promo" name="promo">
      <input id="pass" type="password">
    </form>`),
  '/after': html('<form><input id="pass" type="password"><input id="code" name="code"></form>'),
  '/around': html(
    '<form><input id="alias" name="alias"><input id="pass" type="password"><input id="mail" type="email"></form>'),
  // The clicked control's container holds no password field; the document does.
  '/split': html(`
    <main><div role="button" id="go">Entrar</div></main>
    <section><input id="user" name="u"><input id="pass" type="password"></section>`),
};

let harness;
let origin;
test.before(async () => {
  harness = await startHarness(PAGES);
  origin = harness.origin;
});
test.afterEach(async () => {
  await harness.closePages();
});
test.after(async () => {
  await harness.close();
});

// Pushes a list the way the program does: the exact script text it evaluates.
function push(page, list) {
  return page.evaluate(`window.__brindovaSetSavedCreds && window.__brindovaSetSavedCreds(${JSON.stringify(list)});`);
}

function fields(page, ids) {
  return page.evaluate((wanted) => Object.fromEntries(wanted.map((id) => {
    const el = document.getElementById(id);
    return [id, el.getAttribute('data-brindova-autofilled') === '1' ? `${el.value} [marked]` : el.value];
  })), ids);
}

test('fill rules', async (t) => {
  const login = () => ({ origin, username: 'ana', password: 's3nha' });
  const cases = [
    {
      name: 'saved origin in capitals fills the form, not the search box',
      list: () => [{ ...login(), origin: origin.toUpperCase() }],
      expect: { search: '', user: 'ana', pass: 's3nha [marked]' },
    },
    {
      name: 'another origin fills nothing',
      list: () => [{ ...login(), origin: 'http://127.0.0.1:1' }],
      expect: { user: '', pass: '' },
    },
    {
      name: 'the first login of the origin decides, even with an empty password',
      list: () => [{ ...login(), password: '' }, login()],
      expect: { user: '', pass: '' },
    },
    {
      name: 'elements that are not logins are skipped',
      list: () => [null, 'text', { origin: 42 }, login()],
      expect: { user: 'ana', pass: 's3nha [marked]' },
    },
    {
      name: 'a focused password field is not filled',
      setup: () => document.getElementById('pass').focus(),
      list: () => [login()],
      expect: { user: '', pass: '' },
    },
    {
      name: 'a focused user field is left alone, its password field filled',
      setup: () => document.getElementById('user').focus(),
      list: () => [login()],
      expect: { user: '', pass: 's3nha [marked]' },
    },
    {
      name: 'a read-only password field is not filled',
      setup: () => { document.getElementById('pass').readOnly = true; },
      list: () => [login()],
      expect: { user: '', pass: '' },
    },
    {
      name: 'a disabled password field is not filled',
      setup: () => { document.getElementById('pass').disabled = true; },
      list: () => [login()],
      expect: { user: '', pass: '' },
    },
    {
      name: 'a password the user typed is kept',
      setup: () => { document.getElementById('pass').value = 'typed'; },
      list: () => [login()],
      expect: { user: '', pass: 'typed' },
    },
    {
      name: 'a user name the user typed is kept',
      setup: () => { document.getElementById('user').value = 'bob'; },
      list: () => [login()],
      expect: { user: 'bob', pass: 's3nha [marked]' },
    },
    {
      name: 'an empty user name fills only the password',
      list: () => [{ ...login(), username: '' }],
      expect: { user: '', pass: 's3nha [marked]' },
    },
    {
      name: 'inside a dialog the user field comes from the dialog',
      path: '/dialog',
      list: () => [login()],
      expect: { outside: '', email: 'ana', user: '', pass: 's3nha [marked]' },
    },
    {
      name: 'without any container the document is the scope',
      path: '/loose',
      list: () => [login()],
      expect: { user: 'ana', pass: 's3nha [marked]' },
    },
    {
      name: 'the name hints choose the user field; hidden inputs are no candidates',
      path: '/hints',
      list: () => [login()],
      expect: { hiddenUser: '', nick: 'ana', promo: '', pass: 's3nha [marked]' },
    },
    {
      name: 'with no candidate before the password, one after it is used',
      path: '/after',
      list: () => [login()],
      expect: { code: 'ana', pass: 's3nha [marked]' },
    },
    {
      name: 'a candidate before the password wins over a hinted one after it',
      path: '/around',
      list: () => [login()],
      expect: { alias: 'ana', mail: '', pass: 's3nha [marked]' },
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, errors } = await harness.openPage(c.path || '/login');
      if (c.setup) {
        await page.evaluate(c.setup);
      }
      await push(page, c.list());
      assert.deepEqual(await fields(page, Object.keys(c.expect)), c.expect);
      assert.deepEqual(errors, []);
    });
  }
});

test('a fill goes through the prototype setter and fires bubbling input and change events', async () => {
  const { page } = await harness.openPage('/login');
  await page.evaluate(() => {
    window.__events = [];
    window.__ownSetterCalls = 0;
    for (const type of ['input', 'change']) {
      document.addEventListener(type, (e) => window.__events.push(`${type}:${e.target.id}`));
    }
    // A framework's own value setter on the element must be bypassed.
    const user = document.getElementById('user');
    const proto = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
    Object.defineProperty(user, 'value', {
      get() { return proto.get.call(this); },
      set() { window.__ownSetterCalls += 1; },
    });
  });
  await push(page, [{ origin, username: 'ana', password: 'pw' }]);
  assert.deepEqual(await page.evaluate(() => [window.__events, window.__ownSetterCalls]),
    [['input:user', 'change:user', 'input:pass', 'change:pass'], 0]);
  assert.deepEqual(await fields(page, ['user', 'pass']), { user: 'ana', pass: 'pw [marked]' });
});

test('marks keep a field from a second fill until the next push; a non-array push empties the list', async () => {
  const { page } = await harness.openPage('/login');
  const list = [{ origin, username: 'ana', password: 'pw' }];
  await push(page, list);
  // The user clears the password; a later change of the tree does not refill it.
  await page.evaluate(() => {
    document.getElementById('pass').value = '';
    document.body.appendChild(document.createElement('div'));
  });
  await page.waitForTimeout(150);
  assert.deepEqual(await fields(page, ['pass']), { pass: ' [marked]' });

  await push(page, list);
  assert.deepEqual(await fields(page, ['pass']), { pass: 'pw [marked]' });

  // Not an array: the list is emptied, the marks cleared, nothing filled later.
  await page.evaluate('window.__brindovaSetSavedCreds && window.__brindovaSetSavedCreds({"origin":"x"});');
  await page.evaluate(() => {
    const extra = document.createElement('input');
    extra.type = 'password';
    extra.id = 'extra';
    document.getElementById('form').appendChild(extra);
  });
  await page.waitForTimeout(150);
  assert.deepEqual(await fields(page, ['pass', 'extra']), { pass: 'pw', extra: '' });
});

test('a login form inserted later is filled by the observer', async () => {
  const { page } = await harness.openPage('/blank');
  await push(page, [{ origin, username: 'ana', password: 'pw' }]);
  await page.evaluate(() => {
    document.body.insertAdjacentHTML('beforeend',
      '<form><input id="user" name="login"><input id="pass" type="password"></form>');
  });
  await page.waitForFunction(() => document.getElementById('pass').value !== '', null, { timeout: 2000 });
  assert.deepEqual(await fields(page, ['user', 'pass']), { user: 'ana', pass: 'pw [marked]' });
});

// Fixes Date.now in the page so the 2000 ms window is tested without waiting.
function fixClock(page) {
  return page.evaluate(() => {
    window.__now = 1700000000000;
    Date.now = () => window.__now;
  });
}

function advanceClock(page, ms) {
  return page.evaluate((step) => { window.__now += step; }, ms);
}

const captured = (pageOrigin, username, password) =>
  'save-credentials:' + JSON.stringify({ origin: pageOrigin, username, password });

test('capture by button click, with the 2000 ms repeat window', async () => {
  const { page, sent } = await harness.openPage('/login');
  await fixClock(page);
  await page.fill('#user', '  ana  ');
  await page.fill('#pass', ' p\u00e9 "x" ');
  // A click on a label inside the button counts as a click on the button.
  await page.click('#go-label');
  const first = captured(origin, 'ana', ' p\u00e9 "x" ');
  assert.deepEqual(await sent(), [first]);

  await advanceClock(page, 1999);
  await page.click('#go');
  assert.deepEqual(await sent(), [first], 'repeat inside 2000 ms');

  await advanceClock(page, 1);
  await page.click('#go');
  assert.deepEqual(await sent(), [first, first], 'repeat after 2000 ms');

  await page.fill('#pass', 'other');
  await page.click('#go');
  assert.deepEqual(await sent(), [first, first, captured(origin, 'ana', 'other')], 'changed password');

  // Clicks elsewhere capture nothing.
  await page.fill('#pass', 'third');
  await page.click('#plain');
  await page.click('#notes');
  assert.equal((await sent()).length, 3);
});

test('capture by submit and by Enter', async (t) => {
  const cases = [
    {
      name: 'a submit event alone',
      act: (page) => page.evaluate(() => document.getElementById('form').requestSubmit()),
    },
    {
      name: 'a submit button: its click and the submission post once',
      act: (page) => page.click('#send'),
    },
    {
      name: 'Enter in the user field: the key and the implicit submission post once',
      act: (page) => page.press('#user', 'Enter'),
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, sent } = await harness.openPage('/login');
      await page.fill('#user', 'ana');
      await page.fill('#pass', 'pw');
      await c.act(page);
      await page.waitForTimeout(50);
      assert.deepEqual(await sent(), [captured(origin, 'ana', 'pw')]);
    });
  }

  await t.test('Enter in a dialog without a form; Enter in a text area captures nothing', async () => {
    const { page, sent } = await harness.openPage('/login');
    await page.fill('#pass', 'pw');
    await page.press('#notes', 'Enter');
    assert.deepEqual(await sent(), []);

    const dialog = await harness.openPage('/dialog');
    await dialog.page.fill('#outside', 'not-me');
    await dialog.page.fill('#user', 'ana');
    await dialog.page.fill('#pass', 'pw');
    await dialog.page.press('#user', 'Enter');
    assert.deepEqual(await dialog.sent(), [captured(origin, 'ana', 'pw')]);
  });
});

test('capture picks the user name', async (t) => {
  const cases = [
    {
      name: 'the last filled candidate before the password wins over the hinted one',
      path: '/dialog',
      fill: { outside: 'not-me', user: 'ana', pass: 'pw' },
      click: '#go',
      expect: ['ana', 'pw'],
    },
    {
      name: 'no user name typed gives an empty one',
      path: '/dialog',
      fill: { pass: 'pw' },
      click: '#go',
      expect: ['', 'pw'],
    },
    {
      name: 'a container without a password field falls back to the document',
      path: '/split',
      fill: { user: 'ana', pass: 'pw' },
      click: '#go',
      expect: ['ana', 'pw'],
    },
    {
      name: 'an empty password captures nothing',
      path: '/login',
      fill: { user: 'ana' },
      click: '#go',
      expect: null,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, sent } = await harness.openPage(c.path);
      for (const [id, value] of Object.entries(c.fill)) {
        await page.fill(`#${id}`, value);
      }
      await page.click(c.click);
      assert.deepEqual(await sent(), c.expect ? [captured(origin, ...c.expect)] : []);
    });
  }
});

test('without window.ipc nothing is posted, yet the repeat window still applies', async () => {
  const { page, errors } = await harness.openPage('/login', { ipc: false });
  await fixClock(page);
  await page.fill('#user', 'ana');
  await page.fill('#pass', 'pw');
  await page.click('#go');
  // A bridge that appears later only hears logins that are not repeats.
  await page.evaluate(() => {
    window.__late = [];
    window.ipc = { postMessage: (text) => window.__late.push(text) };
  });
  await page.click('#go');
  await page.fill('#pass', 'pw2');
  await page.click('#go');
  assert.deepEqual(await page.evaluate(() => window.__late), [captured(origin, 'ana', 'pw2')]);
  assert.deepEqual(errors, []);
});
