'use strict';
// The page script in child frames: the program's mode reaches every frame,
// saved logins only frames of the top document's own origin, and frames
// without the bridge post nothing.

const test = require('node:test');
const assert = require('node:assert/strict');
const { html, startHarness } = require('./harness');

// Frames are added by script: the other origin is the same server under the
// name "localhost", whose port is known only in the page.
const OTHER = "location.origin.replace('127.0.0.1', 'localhost')";
const addFrame = (id, src) => `(() => {
  const frame = document.createElement('iframe');
  frame.id = ${JSON.stringify(id)};
  frame.src = ${src};
  document.body.appendChild(frame);
})();`;

// Every child page records what its own message listeners see, and wraps
// the fill function so that any list handed to it is recorded too.
const CHILD = html(`
  <input id="user" name="username"><input id="pass" type="password">
  <script>
    window.pageSaw = [];
    addEventListener('message', (event) => window.pageSaw.push(event.data));
    const own = window.__brindovaSetSavedCreds;
    window.handed = [];
    window.__brindovaSetSavedCreds = (list) => { window.handed.push(list); own(list); };
  </script>`);

// A frame of another origin that tries its luck: it asks the top document
// for the logins and sends forged mode messages to the top and to its
// sibling frames.
const FORGER = html(`
  <input id="user" name="username"><input id="pass" type="password">
  <script>
    window.handed = [];
    window.__brindovaSetSavedCreds = (list) => { window.handed.push(list); };
    setInterval(() => {
      top.postMessage({ __brindovaFrame: 'hello' }, '*');
      for (let i = 0; i < top.length; i += 1) {
        top[i].postMessage({ __brindovaFrame: 'perf', mode: 'hidden', eco: true }, '*');
      }
      top.postMessage({ __brindovaFrame: 'perf', mode: 'hidden', eco: true }, '*');
    }, 100);
  </script>`);

const PAGES = {
  '/top': html(`<p>top</p><script>
    ${addFrame('same', "'/child'")}
    ${addFrame('other', `${OTHER} + '/child'`)}
    ${addFrame('middle', `${OTHER} + '/middle'`)}
  </script>`),
  '/forged': html(`<p>top</p><script>
    ${addFrame('same', "'/child'")}
    ${addFrame('forger', `${OTHER} + '/forger'`)}
  </script>`),
  // Another origin in between; its own frame has the top's origin again.
  '/middle': html(`<p>middle</p><script>
    ${addFrame('nested', "location.origin.replace('localhost', '127.0.0.1') + '/child'")}
  </script>`),
  '/child': CHILD,
  '/forger': FORGER,
};

let harness;
test.before(async () => {
  harness = await startHarness(PAGES);
});
test.afterEach(async () => {
  await harness.closePages();
});
test.after(async () => {
  await harness.close();
});

// The child frames of the page by the address they loaded, once all of
// them have finished loading.
async function childFrames(page, count) {
  const deadline = Date.now() + 15000;
  for (;;) {
    const frames = page.frames().filter((f) => f !== page.mainFrame() && f.url().endsWith('/child'));
    if (frames.length >= count) {
      await Promise.all(frames.map((f) => f.waitForFunction(() => document.readyState === 'complete')));
      return frames;
    }
    assert.ok(Date.now() < deadline, `only ${frames.length} of ${count} child frames loaded`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const describe = (frame) => frame.url().replace(/:\d+/, '') + (frame.parentFrame().url().endsWith('/middle') ? ' (in middle)' : '');

// The mode a frame's page script is in, from one animation frame: the
// script's own ids start above 900000, and it delays a frame by 500 ms when
// hidden and 50 ms in the eco grid. Only lower bounds on the delay matter
// below 400 ms, so a loaded machine does not change the answer.
function modeOf(frame) {
  return frame.evaluate(() => new Promise((resolve) => {
    const start = performance.now();
    const id = requestAnimationFrame(() => {
      const delay = performance.now() - start;
      if (id < 900000) {
        resolve('full');
      } else {
        resolve(delay >= 400 ? 'hidden' : delay >= 40 ? 'grid_eco' : `throttled by ${delay} ms only`);
      }
    });
  }));
}

// The mode travels to a frame as a message: asks the frame for its mode until
// it is `mode`, for up to 15 s.
async function waitForMode(frame, mode) {
  const deadline = Date.now() + 15000;
  for (;;) {
    const seen = await modeOf(frame);
    if (seen === mode) {
      return;
    }
    assert.ok(Date.now() < deadline, `${describe(frame)} is still in ${seen}, not ${mode}, after 15 s`);
  }
}

function setPerf(page, mode, eco) {
  return page.evaluate(`window.__brindovaSetPerf && window.__brindovaSetPerf('${mode}', ${eco});`);
}

test('the mode set in the top document reaches every frame, unseen by the frames\' pages', async () => {
  const { page, errors } = await harness.openPage('/top');
  const frames = await childFrames(page, 3);
  for (const mode of ['hidden', 'full', 'grid_eco']) {
    await setPerf(page, mode, true);
    await Promise.all(frames.map((frame) => waitForMode(frame, mode)));
  }
  for (const frame of frames) {
    assert.deepEqual(await frame.evaluate(() => window.pageSaw), [], `messages seen by ${describe(frame)}`);
  }
  assert.deepEqual(errors, []);
});

test('a frame that starts later gets the current mode, and eco blanks players inside frames', async () => {
  const { page, errors } = await harness.openPage('/top');
  await childFrames(page, 3);
  await setPerf(page, 'full', false);
  await page.evaluate(addFrame('late', "'/child'"));
  await childFrames(page, 4);
  const lateFrame = await (await page.$('#late')).contentFrame();
  await lateFrame.waitForFunction(() => document.readyState === 'complete');
  await waitForMode(lateFrame, 'full');

  // A player inside a frame of another origin is blanked by that frame's
  // own page script once eco is on, and restored when it is off.
  const other = await (await page.$('#other')).contentFrame();
  await other.evaluate(() => {
    const player = document.createElement('iframe');
    player.id = 'player';
    player.src = '/embed/www.youtube.com/embed/abc';
    document.body.appendChild(player);
  });
  const playerSrc = () => other.evaluate(() => document.getElementById('player').getAttribute('src'));
  assert.equal(await playerSrc(), '/embed/www.youtube.com/embed/abc');
  await setPerf(page, 'grid_eco', true);
  await other.waitForFunction(() => document.getElementById('player').getAttribute('src') === 'about:blank');
  await setPerf(page, 'full', false);
  await other.waitForFunction(() => document.getElementById('player').getAttribute('src') !== 'about:blank');
  assert.deepEqual(errors, []);
});

test('saved logins reach frames of the top document\'s origin only, also below a frame of another origin', async () => {
  const { page, errors } = await harness.openPage('/top');
  const frames = await childFrames(page, 3);
  const list = [
    { origin: harness.origin, username: 'ana', password: 's3nha' },
    { origin: harness.otherOrigin, username: 'bia', password: 'other-secret' },
  ];
  await page.evaluate(`window.__brindovaSetSavedCreds && window.__brindovaSetSavedCreds(${JSON.stringify(list)});`);
  const same = frames.filter((f) => f.url().startsWith(harness.origin));
  const other = frames.filter((f) => f.url().startsWith(harness.otherOrigin));
  assert.equal(same.length, 2);
  assert.equal(other.length, 1);
  for (const frame of same) {
    await frame.waitForFunction(() => document.getElementById('pass').value !== '');
    assert.deepEqual(await frame.evaluate(() => [document.getElementById('user').value,
      document.getElementById('pass').value, window.handed]),
    ['ana', 's3nha', [[list[0]]]], describe(frame));
  }
  // A frame that starts later asks for them itself.
  await page.evaluate(addFrame('late', "'/child'"));
  const late = await (await page.$('#late')).contentFrame();
  await late.waitForFunction(() => document.getElementById('pass').value === 's3nha');

  // Messages from the top reach a frame in order: once the frame of the
  // other origin is in the mode set now, anything the top sent it before
  // has arrived.
  await setPerf(page, 'full', false);
  await waitForMode(other[0], 'full');
  assert.deepEqual(await other[0].evaluate(() => [document.getElementById('pass').value, window.handed]), ['', []]);
  assert.deepEqual(errors, []);
});

test('a frame of another origin can neither obtain the logins nor set the mode of others', async () => {
  const { page, errors } = await harness.openPage('/forged');
  const [same] = await childFrames(page, 1);
  const forger = await (await page.$('#forger')).contentFrame();
  await forger.waitForFunction(() => document.readyState === 'complete');
  await setPerf(page, 'full', false);
  await page.evaluate(`window.__brindovaSetSavedCreds(${JSON.stringify([
    { origin: harness.origin, username: 'ana', password: 's3nha' }])});`);
  await same.waitForFunction(() => document.getElementById('pass').value === 's3nha');
  // The forger keeps asking and forging meanwhile.
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.deepEqual([await modeOf(same), await modeOf(page.mainFrame())], ['full', 'full'], 'forged "hidden" obeyed');
  assert.deepEqual(await forger.evaluate(() => [document.getElementById('pass').value, window.handed]), ['', []]);
  assert.deepEqual(errors, []);
});

test('in a frame, shortcut keys keep their default and nothing is posted', async () => {
  const { page, sent } = await harness.openPage('/top');
  const [frame] = await childFrames(page, 1);
  const result = await frame.evaluate(() => {
    const event = new KeyboardEvent('keydown', { key: '2', ctrlKey: true, bubbles: true, cancelable: true });
    return { prevented: !document.getElementById('user').dispatchEvent(event), ipc: typeof window.ipc };
  });
  assert.deepEqual(result, { prevented: false, ipc: 'undefined' });
  assert.deepEqual(await sent(), []);
});
