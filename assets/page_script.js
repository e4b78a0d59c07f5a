(() => {
  // Runs at the creation of every document of every slot, before the page's
  // own scripts. Everything lives in this scope; the page only sees the
  // globals the program calls and the functions replaced below.
  if (window.__brindovaKeepAliveInstalled) {
    return;
  }
  window.__brindovaKeepAliveInstalled = true;

  // A held Web Lock keeps the browser from freezing or discarding a slot the
  // user is not looking at; the lock is never released while the document
  // lives.
  try {
    if (navigator.locks && navigator.locks.request) {
      const held = navigator.locks.request('brindova_idle_keepalive', () => new Promise(() => {}));
      // Frames of another site may be refused the lock; a refusal left
      // unhandled would reach the page's own error reporting.
      if (held && typeof held.catch === 'function') {
        held.catch(() => {});
      }
    }
  } catch (e) {
    // No lock: the page simply runs without it.
  }

  // ---------------------------------------------------------------------
  // Performance modes: animation frames per mode, eco stripping
  // ---------------------------------------------------------------------

  let rafMode = 'grid_eco';
  let ecoEnabled = true;
  const origRaf = window.requestAnimationFrame.bind(window);
  const origCancel = window.cancelAnimationFrame.bind(window);
  const fakeTimers = new Map();
  let nextFakeId = 900000;

  const HIDDEN_FRAME_DELAY_MS = 500;
  const GRID_ECO_FRAME_DELAY_MS = 50;

  const frameDelayForMode = () => {
    if (rafMode === 'hidden') {
      return HIDDEN_FRAME_DELAY_MS;
    }
    if (rafMode === 'grid_eco') {
      return GRID_ECO_FRAME_DELAY_MS;
    }
    return 0;
  };

  window.requestAnimationFrame = (callback) => {
    const delay = frameDelayForMode();
    if (!delay) {
      return origRaf(callback);
    }
    nextFakeId += 1;
    const id = nextFakeId;
    const handle = setTimeout(() => {
      fakeTimers.delete(id);
      callback(performance.now());
    }, delay);
    fakeTimers.set(id, handle);
    return id;
  };

  window.cancelAnimationFrame = (id) => {
    if (fakeTimers.has(id)) {
      clearTimeout(fakeTimers.get(id));
      fakeTimers.delete(id);
      return;
    }
    origCancel(id);
  };

  // Live-stream and video players embedded in the game's pages cost far more
  // than the game itself; lower-case substrings of their iframe addresses.
  const EMBED_PATTERNS = ['twitch.tv', 'youtube.com/embed', 'youtube-nocookie.com/embed'];

  const stripHeavyStreams = () => {
    if (!ecoEnabled) {
      return;
    }
    document.querySelectorAll('iframe').forEach((frame) => {
      const src = frame.getAttribute('src') || '';
      const lowerSrc = src.toLowerCase();
      if (!EMBED_PATTERNS.some((pattern) => lowerSrc.includes(pattern))) {
        return;
      }
      if (!frame.dataset.brindovaOrigSrc) {
        frame.dataset.brindovaOrigSrc = src;
      }
      frame.setAttribute('src', 'about:blank');
      frame.style.display = 'none';
    });
    document.querySelectorAll('video').forEach((video) => {
      try {
        video.pause();
      } catch (e) {
        // A player that refuses to pause is left playing.
      }
    });
  };

  const restoreStreams = () => {
    document.querySelectorAll('iframe[data-brindova-orig-src]').forEach((frame) => {
      const origSrc = frame.dataset.brindovaOrigSrc;
      // An iframe the page has pointed elsewhere since is the page's business.
      if (origSrc && frame.getAttribute('src') === 'about:blank') {
        frame.setAttribute('src', origSrc);
        frame.style.display = '';
      }
    });
  };

  const applyPerf = (mode, eco) => {
    rafMode = mode;
    ecoEnabled = !!eco;
    if (ecoEnabled) {
      stripHeavyStreams();
    } else {
      restoreStreams();
    }
  };

  window.__brindovaSetPerf = (mode, eco) => {
    applyPerf(mode, eco);
    if (isTopDocument) {
      sendPerfToFrames();
    }
  };

  // ---------------------------------------------------------------------
  // Child frames: the program talks to the top document only
  // ---------------------------------------------------------------------

  // The top document hands the mode to every frame below it, whatever the
  // frame's origin, and the saved logins only to frames of its own origin. A
  // frame asks the top document for both when its document starts.
  const isTopDocument = window.top === window;
  const FRAME_MESSAGE_KEY = '__brindovaFrame';
  const MAX_FRAME_DEPTH = 8;

  const frameMessageKind = (data) => {
    try {
      return data && typeof data === 'object' && typeof data[FRAME_MESSAGE_KEY] === 'string'
        ? data[FRAME_MESSAGE_KEY]
        : '';
    } catch (e) {
      return '';
    }
  };

  // Windows of every frame below `root`, parents before their children.
  // Counting and indexing work across origins; nothing else is read here.
  const framesBelow = (root, depth, found) => {
    let count = 0;
    try {
      count = root.length;
    } catch (e) {
      count = 0;
    }
    for (let i = 0; i < count && depth < MAX_FRAME_DEPTH; i += 1) {
      let child = null;
      try {
        child = root[i];
      } catch (e) {
        child = null;
      }
      if (child) {
        found.push(child);
        framesBelow(child, depth + 1, found);
      }
    }
    return found;
  };

  const sendPerfTo = (target) => {
    try {
      target.postMessage({ [FRAME_MESSAGE_KEY]: 'perf', mode: rafMode, eco: ecoEnabled }, '*');
    } catch (e) {
      // A frame going away takes nothing with it.
    }
  };

  const sendPerfToFrames = () => {
    framesBelow(window, 0, []).forEach(sendPerfTo);
  };

  // The frame's own origin, read from its location, which no page can
  // replace; empty for a frame of another origin, whose location cannot be
  // read at all.
  const originOf = (target) => {
    try {
      return String(target.location.origin || '').toLowerCase();
    } catch (e) {
      return '';
    }
  };

  const sendCredentialsTo = (target) => {
    const origin = originOf(target);
    if (!origin || origin === 'null' || origin !== String(location.origin || '').toLowerCase()) {
      return;
    }
    const logins = savedCredentials.filter(
      (entry) => entry && String(entry.origin || '').toLowerCase() === origin);
    try {
      if (typeof target.__brindovaSetSavedCreds === 'function') {
        target.__brindovaSetSavedCreds(logins);
      }
    } catch (e) {
      // A frame without the page script, or one going away, gets nothing.
    }
  };

  const sendCredentialsToFrames = () => {
    framesBelow(window, 0, []).forEach(sendCredentialsTo);
  };

  // Capturing listeners on the window run before the page's own, so the
  // page never sees these messages.
  window.addEventListener('message', (event) => {
    const kind = frameMessageKind(event.data);
    if (!kind) {
      return;
    }
    event.stopImmediatePropagation();
    if (isTopDocument && kind === 'hello' && event.source) {
      sendPerfTo(event.source);
      if (savedCredentials.length) {
        sendCredentialsTo(event.source);
      }
    } else if (!isTopDocument && kind === 'perf' && event.source === window.top) {
      applyPerf(String(event.data.mode), event.data.eco);
    }
  }, true);

  if (!isTopDocument) {
    try {
      window.top.postMessage({ [FRAME_MESSAGE_KEY]: 'hello' }, '*');
    } catch (e) {
      // Without an answer the frame keeps the mode of a fresh document.
    }
  }
  // ---------------------------------------------------------------------
  // Messages to the program
  // ---------------------------------------------------------------------

  const canPost = () => !!(window.ipc && typeof window.ipc.postMessage === 'function');

  const postToProgram = (text) => {
    if (canPost()) {
      window.ipc.postMessage(text);
    }
  };

  // ---------------------------------------------------------------------
  // Saved-login fill
  // ---------------------------------------------------------------------

  let savedCredentials = [];
  let autofillScheduled = false;

  const PASSWORD_SELECTOR = 'input[type="password"]';
  const CONTAINER_SELECTOR = 'form, [role="dialog"], .modal, main';
  const NON_TEXT_INPUT_TYPES = [
    'password', 'hidden', 'checkbox', 'radio', 'submit', 'button', 'reset', 'file', 'image',
  ];
  const USERNAME_HINT = /(user|email|mail|login|conta|account|nick|name)/;
  const AUTOFILL_DELAY_MS = 50;

  // The form of an element, else its nearest container, else the document.
  const formLikeScope = (element) => {
    if (element.form) {
      return element.form;
    }
    const container = element.parentElement ? element.parentElement.closest(CONTAINER_SELECTOR) : null;
    return container || document;
  };

  // Frameworks that track input values through the value setter only notice
  // a change made through the prototype's setter followed by input events.
  const setNativeValue = (element, value) => {
    const descriptor = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
    if (descriptor && descriptor.set) {
      descriptor.set.call(element, value);
    } else {
      element.value = value;
    }
    element.dispatchEvent(new Event('input', { bubbles: true }));
    element.dispatchEvent(new Event('change', { bubbles: true }));
  };

  const isUsernameCandidate = (element) => {
    if (!element || element.tagName !== 'INPUT' || element.disabled) {
      return false;
    }
    const type = (element.type || 'text').toLowerCase();
    if (NON_TEXT_INPUT_TYPES.includes(type)) {
      return false;
    }
    const style = getComputedStyle(element);
    return style.display !== 'none' && style.visibility !== 'hidden';
  };

  const looksLikeUsername = (element) => {
    if ((element.type || '').toLowerCase() === 'email') {
      return true;
    }
    const autocomplete = (element.getAttribute('autocomplete') || '').toLowerCase();
    if (autocomplete.includes('user') || autocomplete.includes('email')) {
      return true;
    }
    const hints = [element.name || '', element.id || '', element.placeholder || ''].join(' ').toLowerCase();
    return USERNAME_HINT.test(hints);
  };

  const findUsernameInput = (passwordField, preferFilled) => {
    const scope = formLikeScope(passwordField);
    const candidates = Array.from(scope.querySelectorAll('input')).filter(isUsernameCandidate);
    if (!candidates.length) {
      return null;
    }
    const before = candidates.filter(
      (candidate) => candidate.compareDocumentPosition(passwordField) & Node.DOCUMENT_POSITION_FOLLOWING);
    const pool = before.length ? before : candidates;
    if (preferFilled) {
      const filled = pool.filter((candidate) => (candidate.value || '').trim() !== '');
      if (filled.length) {
        return filled[filled.length - 1];
      }
    }
    const hinted = pool.find(looksLikeUsername);
    return hinted || pool[pool.length - 1];
  };

  const tryAutofill = () => {
    if (!savedCredentials.length) {
      return;
    }
    const origin = String(location.origin || '').toLowerCase();
    if (!origin || origin === 'null') {
      return;
    }
    const login = savedCredentials.find(
      (entry) => entry && String(entry.origin || '').toLowerCase() === origin);
    if (!login || !login.password) {
      return;
    }
    document.querySelectorAll(PASSWORD_SELECTOR).forEach((field) => {
      if (field.disabled || field.readOnly) {
        return;
      }
      if (field.dataset.brindovaAutofilled === '1' || field === document.activeElement || field.value) {
        return;
      }
      const userField = findUsernameInput(field, false);
      if (userField && login.username && !userField.value && userField !== document.activeElement) {
        setNativeValue(userField, login.username);
      }
      setNativeValue(field, login.password);
      field.dataset.brindovaAutofilled = '1';
    });
  };

  const applySavedCredentials = (list) => {
    savedCredentials = Array.isArray(list) ? list : [];
    document.querySelectorAll(PASSWORD_SELECTOR + '[data-brindova-autofilled]').forEach((field) => {
      field.removeAttribute('data-brindova-autofilled');
    });
    tryAutofill();
  };

  window.__brindovaSetSavedCreds = (list) => {
    applySavedCredentials(list);
    if (isTopDocument) {
      sendCredentialsToFrames();
    }
  };

  // ---------------------------------------------------------------------
  // Login capture
  // ---------------------------------------------------------------------

  let lastCredCaptureKey = '';
  let lastCredCaptureAt = 0;

  // Enter in a field usually also submits its form; the second report of the
  // same login is dropped.
  const CAPTURE_REPEAT_WINDOW_MS = 2000;

  const captureCredentialsFromRoot = (scopeHint) => {
    const scope = scopeHint && typeof scopeHint.querySelectorAll === 'function' ? scopeHint : document;
    let fields = Array.from(scope.querySelectorAll(PASSWORD_SELECTOR));
    if (!fields.length && scope !== document) {
      fields = Array.from(document.querySelectorAll(PASSWORD_SELECTOR));
    }
    const passwordField = fields.find((field) => field.value);
    if (!passwordField) {
      return;
    }
    const userField = findUsernameInput(passwordField, true);
    const username = userField ? (userField.value || '').trim() : '';
    const password = passwordField.value;
    if (!password) {
      return;
    }
    const origin = location.origin;
    if (!origin || origin === 'null') {
      return;
    }
    const key = origin + '\n' + username + '\n' + password;
    const now = Date.now();
    if (key === lastCredCaptureKey && now - lastCredCaptureAt < CAPTURE_REPEAT_WINDOW_MS) {
      return;
    }
    lastCredCaptureKey = key;
    lastCredCaptureAt = now;
    postToProgram('save-credentials:' + JSON.stringify({ origin: origin, username: username, password: password }));
  };

  document.addEventListener('submit', (event) => {
    captureCredentialsFromRoot(event.target);
  }, true);

  document.addEventListener('click', (event) => {
    const target = event.target;
    const button = target && typeof target.closest === 'function'
      ? target.closest('button, input[type="submit"], [role="button"]')
      : null;
    if (button) {
      captureCredentialsFromRoot(formLikeScope(button));
    }
  }, true);

  document.addEventListener('keydown', (event) => {
    const target = event.target;
    if (event.key === 'Enter' && target && target.tagName === 'INPUT') {
      captureCredentialsFromRoot(formLikeScope(target));
    }
  }, true);

  // ---------------------------------------------------------------------
  // Watching the document: players inserted later, login forms shown later
  // ---------------------------------------------------------------------

  const attachObserver = () => {
    const root = document.documentElement || document.body;
    if (!root) {
      return;
    }
    stripHeavyStreams();
    tryAutofill();
    new MutationObserver(() => {
      if (ecoEnabled) {
        stripHeavyStreams();
      }
      if (savedCredentials.length && !autofillScheduled && document.querySelector(PASSWORD_SELECTOR)) {
        autofillScheduled = true;
        setTimeout(() => {
          autofillScheduled = false;
          tryAutofill();
        }, AUTOFILL_DELAY_MS);
      }
    }).observe(root, { childList: true, subtree: true });
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', attachObserver, { once: true });
  } else {
    attachObserver();
  }

  // ---------------------------------------------------------------------
  // Pop-up links
  // ---------------------------------------------------------------------

  // The program's shortcut keys are not handled here: the program takes
  // them from the player's key presses before any page sees them, so no
  // page can press them. The program opens a posted link only shortly after
  // the player clicked or pressed a key in the slot.
  const origOpen = typeof window.open === 'function' ? window.open.bind(window) : null;
  const WEB_ADDRESS = /^https?:\/\//i;

  // Pop-ups go to the system browser; the page gets a window-like stub so
  // that scripts which write to or navigate the new window keep working.
  window.open = (address, target, features) => {
    let lastPosted = '';

    const postExternal = (value) => {
      let absolute;
      try {
        absolute = new URL(String(value), location.href).href;
      } catch (e) {
        return false;
      }
      if (!canPost() || !WEB_ADDRESS.test(absolute)) {
        return false;
      }
      if (absolute !== lastPosted) {
        lastPosted = absolute;
        postToProgram('open-external:' + absolute);
      }
      return true;
    };

    const stubLocation = {
      get href() {
        return 'about:blank';
      },
      set href(value) {
        postExternal(value);
      },
      assign(value) {
        postExternal(value);
      },
      replace(value) {
        postExternal(value);
      },
    };

    const stub = {
      closed: false,
      close() {
        stub.closed = true;
      },
      focus() {},
      blur() {},
      opener: window,
      document: {
        open() {},
        write() {},
        writeln() {},
        close() {},
      },
      get location() {
        return stubLocation;
      },
      set location(value) {
        postExternal(value);
      },
    };

    const raw = address === undefined || address === null ? '' : String(address).trim();
    if (raw && raw.toLowerCase() !== 'about:blank') {
      if (postExternal(raw)) {
        return stub;
      }
      return origOpen ? origOpen(address, target, features) : null;
    }
    return stub;
  };
})();
