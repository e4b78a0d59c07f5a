'use strict';
// Installation, animation frames per performance mode, and eco stripping of
// embedded players.

const test = require('node:test');
const assert = require('node:assert/strict');
const { PAGE_SCRIPT, countAnimationFrames, countAnimationFramesOnClock, html, startHarness } = require('./harness');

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

test('animation frames per mode, counted over two seconds of the page\'s clock', async () => {
  // hidden waits 500 ms per frame and grid_eco 50 ms; full and turbo run at
  // the browser's pace (a frame every 16 ms on the controllable clock).
  const cases = [
    { mode: 'hidden', min: 4, max: 4 },
    { mode: 'grid_eco', min: 40, max: 40 },
    { mode: 'full', min: 100, max: Infinity },
    { mode: 'turbo', min: 100, max: Infinity },
  ];
  const pages = await Promise.all(cases.map(() => harness.openPage('/blank', { clock: true })));
  const counts = await Promise.all(cases.map(async (c, i) => {
    const { page } = pages[i];
    await page.evaluate((perfMode) => window.__brindovaSetPerf(perfMode, false), c.mode);
    return countAnimationFramesOnClock(page, 2000);
  }));
  cases.forEach((c, i) => {
    assert.ok(counts[i] >= c.min && counts[i] <= c.max,
      `${c.mode}: ${counts[i]} frames in 2 s of the page's clock, expected ` +
      (c.min === c.max ? `${c.min}` : `${c.min} or more`));
  });
});

test('grid_eco in real time: fewer frames than a screen\'s pace, but frames all the same', async () => {
  // The one check on the real clock, so the throttle is seen to work with
  // the browser's own timers. The bounds leave room for a loaded machine:
  // 40 frames in 2 s is the throttle's pace, 120 a screen's.
  const { page } = await harness.openPage('/blank');
  await page.evaluate(() => window.__brindovaSetPerf('grid_eco', false));
  const frames = await countAnimationFrames(page, 2000);
  assert.ok(frames >= 8 && frames <= 50,
    `grid_eco: ${frames} animation frames in 2 s of real time; expected about 40 (8 to 50 allowed): ` +
    (frames > 50 ? 'the throttle is not holding frames back' : 'frames are stalling'));
});

test('throttled frames: ids above 900000, time stamps, cancellation, delay kept across a mode change', async () => {
  const { page, errors } = await harness.openPage('/blank', { clock: true });
  await page.evaluate(() => {
    const out = {};
    window.__throttleResult = out;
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
  });
  await page.clock.runFor(800);
  const result = await page.evaluate(() => window.__throttleResult);

  assert.equal(result.firstId, 900001);
  assert.equal(result.ecoDelay, 50, `grid_eco frame came after ${result.ecoDelay} ms of the page's clock`);
  assert.equal(result.ecoStampSkew, 0, 'the callback gets performance.now() as its time stamp');
  assert.equal(result.hiddenId, 900002);
  assert.equal(result.cancelledId, 900003);
  assert.equal(result.hiddenDelay, 500,
    `hidden frame came after ${result.hiddenDelay} ms; its wait must be kept after switching to full`);
  assert.equal(result.cancelledRan, undefined);
  // The page script numbers its own frames from 900001; the browser's (here
  // the controllable clock's) are numbered elsewhere.
  assert.ok(result.nativeId < 900000 || result.nativeId > 901000,
    `full mode must hand the frame to the browser, but got the page script's id ${result.nativeId}`);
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
  await page.evaluate(() => window.open('https://example.org/once'));
  assert.deepEqual(await sent(), ['open-external:https://example.org/once'], 'one replacement, one message');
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
