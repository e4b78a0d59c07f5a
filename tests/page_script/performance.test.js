'use strict';
// Installation, animation frames per performance mode, and eco stripping of
// embedded players.

const test = require('node:test');
const assert = require('node:assert/strict');
const { PAGE_SCRIPT, countAnimationFrames, html, startHarness } = require('./harness');

// Iframe addresses stay on the local server; only their text carries the
// players' patterns.
const FRAMES = {
  twitchCaps: '/frame/player.TWITCH.tv/?channel=Someone',
  youtube: '/frame/www.youtube.com/embed/abc',
  nocookie: '/frame/www.youtube-nocookie.com/embed/xyz',
  youtubeWatch: '/frame/www.youtube.com/watch?v=abc',
  plain: '/frame/plain',
};

const framesPage = html(
  Object.entries(FRAMES).map(([id, src]) => `<iframe id="${id}" src="${src}"></iframe>`).join('\n'));

let harness;
test.before(async () => {
  harness = await startHarness({ '/blank': html('<p>blank</p>'), '/frames': framesPage });
});
test.afterEach(async () => {
  await harness.closePages();
});
test.after(async () => {
  await harness.close();
});

// Counts the animation-frame callbacks of a chain run for about two seconds.
async function countFramesFor(page, mode) {
  await page.evaluate((perfMode) => window.__brindovaSetPerf(perfMode, false), mode);
  return countAnimationFrames(page, 2000);
}

test('animation frames per mode, measured over two seconds', async () => {
  // Bounds are generous: timers drift under load and headless Chromium may
  // run native frames below 60 per second.
  const cases = [
    { mode: 'hidden', min: 2, max: 6 },
    { mode: 'grid_eco', min: 25, max: 45 },
    { mode: 'full', min: 55, max: Infinity },
    { mode: 'turbo', min: 55, max: Infinity },
  ];
  const pages = await Promise.all(cases.map(() => harness.openPage('/blank')));
  const counts = await Promise.all(cases.map((c, i) => countFramesFor(pages[i].page, c.mode)));
  cases.forEach((c, i) => {
    assert.ok(counts[i] >= c.min && counts[i] <= c.max,
      `${c.mode}: ${counts[i]} frames in 2 s, expected ${c.min} to ${c.max}`);
  });
});

test('throttled frames: ids above 900000, time stamps, cancellation, delay kept across a mode change', async () => {
  const { page, errors } = await harness.openPage('/blank');
  const result = await page.evaluate(() => new Promise((resolve) => {
    const out = {};
    // A fresh document starts in grid_eco before the program's first push.
    const t0 = performance.now();
    out.firstId = requestAnimationFrame((stamp) => {
      out.ecoDelay = performance.now() - t0;
      out.ecoStampSkew = Math.abs(performance.now() - stamp);
    });
    window.__brindovaSetPerf('hidden', true);
    const t1 = performance.now();
    out.hiddenId = requestAnimationFrame(() => {
      out.hiddenDelay = performance.now() - t1;
    });
    const cancelledId = requestAnimationFrame(() => {
      out.cancelledRan = true;
    });
    out.cancelledId = cancelledId;
    cancelAnimationFrame(cancelledId);
    // Requested while hidden, then the mode goes to full: the wait stays.
    window.__brindovaSetPerf('full', false);
    out.nativeId = requestAnimationFrame(() => {
      out.nativeRan = true;
    });
    const cancelledNative = requestAnimationFrame(() => {
      out.cancelledNativeRan = true;
    });
    out.cancelledNativeId = cancelledNative;
    cancelAnimationFrame(cancelledNative);
    setTimeout(() => resolve(out), 800);
  }));

  assert.equal(result.firstId, 900001);
  assert.ok(result.ecoDelay >= 45 && result.ecoDelay < 400, `grid_eco delay ${result.ecoDelay}`);
  assert.ok(result.ecoStampSkew < 20, 'callback gets performance.now()');
  assert.equal(result.hiddenId, 900002);
  assert.equal(result.cancelledId, 900003);
  assert.ok(result.hiddenDelay >= 490 && result.hiddenDelay < 780,
    `hidden wait kept after switching to full: ${result.hiddenDelay}`);
  assert.equal(result.cancelledRan, undefined);
  assert.ok(result.nativeId < 900000, `native id ${result.nativeId}`);
  assert.equal(result.nativeRan, true);
  assert.equal(result.cancelledNativeRan, undefined, 'native ids are cancelled by the page\'s own function');
  assert.deepEqual(errors, []);
});

test('a second run of the script in the same document changes nothing', async () => {
  const { page, sent } = await harness.openPage('/blank');
  const same = await page.evaluate((script) => {
    const before = [window.requestAnimationFrame, window.open, window.__brindovaSetPerf,
      window.__brindovaSetSavedCreds];
    (0, eval)(script);
    const after = [window.requestAnimationFrame, window.open, window.__brindovaSetPerf,
      window.__brindovaSetSavedCreds];
    return before.every((f, i) => f === after[i]) && window.__brindovaKeepAliveInstalled === true;
  }, PAGE_SCRIPT);
  assert.equal(same, true);
  await page.keyboard.press('Control+1');
  assert.deepEqual(await sent(), ['shortcut:1'], 'one listener, one message');
});

test('the keep-alive Web Lock is held by the document', async () => {
  const { page } = await harness.openPage('/blank');
  const held = await page.evaluate(async () => (await navigator.locks.query()).held.map((l) => l.name));
  assert.deepEqual(held, ['brindova_idle_keepalive']);
});

function frameStates(page) {
  return page.evaluate(() => Object.fromEntries(Array.from(document.querySelectorAll('iframe')).map((f) => [
    f.id, { src: f.getAttribute('src'), orig: f.getAttribute('data-brindova-orig-src'), display: f.style.display },
  ])));
}

test('eco strips players present at load, restores only blank ones, and keeps stored sources', async () => {
  const { page, errors } = await harness.openPage('/frames');
  const blanked = (id) => ({ src: 'about:blank', orig: FRAMES[id], display: 'none' });
  const untouched = (id) => ({ src: FRAMES[id], orig: null, display: '' });

  assert.deepEqual(await frameStates(page), {
    twitchCaps: blanked('twitchCaps'),
    youtube: blanked('youtube'),
    nocookie: blanked('nocookie'),
    youtubeWatch: untouched('youtubeWatch'),
    plain: untouched('plain'),
  });

  // Stripping again leaves a blanked iframe and its stored source alone.
  await page.evaluate(() => window.__brindovaSetPerf('grid_eco', true));
  assert.deepEqual((await frameStates(page)).twitchCaps, blanked('twitchCaps'));

  // The page points one player elsewhere; eco off must leave that one hidden.
  await page.evaluate(() => {
    document.getElementById('youtube').setAttribute('src', '/frame/page-chose-this');
    window.__brindovaSetPerf('full', false);
  });
  assert.deepEqual(await frameStates(page), {
    twitchCaps: { src: FRAMES.twitchCaps, orig: FRAMES.twitchCaps, display: '' },
    youtube: { src: '/frame/page-chose-this', orig: FRAMES.youtube, display: 'none' },
    nocookie: { src: FRAMES.nocookie, orig: FRAMES.nocookie, display: '' },
    youtubeWatch: untouched('youtubeWatch'),
    plain: untouched('plain'),
  });
  assert.deepEqual(errors, []);
});

test('players inserted later are stripped only while eco is on', async () => {
  const { page } = await harness.openPage('/blank');
  const insert = (id, src) => page.evaluate(([frameId, frameSrc]) => new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.id = frameId;
    frame.src = frameSrc;
    document.body.appendChild(document.createElement('div')).appendChild(frame);
    // The observer's callback runs as a microtask after the insertion.
    setTimeout(() => resolve({ src: frame.getAttribute('src'), display: frame.style.display }), 0);
  }), [id, src]);

  assert.deepEqual(await insert('late1', '/frame/www.YouTube.com/embed/late'),
    { src: 'about:blank', display: 'none' });
  await page.evaluate(() => window.__brindovaSetPerf('grid_eco', false));
  assert.deepEqual(await insert('late2', '/frame/player.twitch.tv/?x=1'),
    { src: '/frame/player.twitch.tv/?x=1', display: '' });
  // Switching eco back on strips it at once.
  await page.evaluate(() => window.__brindovaSetPerf('hidden', true));
  assert.deepEqual((await frameStates(page)).late2,
    { src: 'about:blank', orig: '/frame/player.twitch.tv/?x=1', display: 'none' });
});

test('eco pauses videos, and a player that refuses to pause does not stop the rest', async () => {
  const { page, errors } = await harness.openPage('/blank');
  const state = await page.evaluate(async () => {
    window.__brindovaSetPerf('full', false);
    const canvas = document.createElement('canvas');
    canvas.getContext('2d').fillRect(0, 0, 10, 10);
    const make = () => {
      const video = document.createElement('video');
      video.muted = true;
      video.srcObject = canvas.captureStream(10);
      document.body.appendChild(video);
      return video;
    };
    const stubborn = make();
    stubborn.pause = () => { throw new Error('refuses'); };
    const video = make();
    await video.play();
    const before = video.paused;
    window.__brindovaSetPerf('grid_eco', true);
    const afterEco = video.paused;
    window.__brindovaSetPerf('full', false);
    return { before, afterEco, afterRestore: video.paused };
  });
  assert.deepEqual(state, { before: false, afterEco: true, afterRestore: true });
  assert.deepEqual(errors, []);
});

test('installed into a document that has finished loading, it strips at once', async () => {
  const { page } = await harness.openPage('/frames', { pageScript: false });
  await page.evaluate((script) => (0, eval)(script), PAGE_SCRIPT);
  const states = await frameStates(page);
  assert.equal(states.youtube.src, 'about:blank');
  assert.equal(states.plain.src, FRAMES.plain);
});
