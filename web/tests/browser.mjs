// Debian's chromium, headless, driven through the DevTools protocol with
// node's own WebSocket (node --experimental-websocket): enough for the page's
// tests and benchmarks, with no browser library.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export const chromiumPath = process.env.CAISSON_CHROMIUM || '/usr/bin/chromium';

// Starts chromium and connects to its first page. width × height is the
// window; downloads go to downloadFolder.
export async function launch({ width = 1200, height = 800, downloadFolder } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'caisson-chromium-'));
  const child = spawn(chromiumPath, [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-dev-shm-usage', '--hide-scrollbars', '--mute-audio',
    `--user-data-dir=${profile}`, '--remote-debugging-port=0', `--window-size=${width},${height}`,
    'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  const endpoint = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`chromium did not start:\n${text}`)), 30000);
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const found = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (found) { clearTimeout(timer); resolve(found[1]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`chromium ended (${code}):\n${text}`)); });
  });
  const browser = await connect(endpoint);
  browser.process = child;
  // Closed as a user closes it, so that its helper processes end with it;
  // the profile goes when they are gone.
  browser.close = async () => {
    const exited = new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
    await browser.send('Browser.close').catch(() => child.kill());
    const timer = setTimeout(() => child.kill(), 10000);
    await exited;
    clearTimeout(timer);
    browser.socket.close();
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  const { targetInfos } = await browser.send('Target.getTargets');
  const target = targetInfos.find((t) => t.type === 'page');
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
  const page = browser.session(sessionId);
  await page.send('Page.enable');
  await page.send('Runtime.enable');
  await page.send('DOM.enable');
  await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
  if (downloadFolder) {
    await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloadFolder, eventsEnabled: true });
  }
  return { browser, page };
}

async function connect(endpoint) {
  const socket = new WebSocket(endpoint);
  await new Promise((resolve, reject) => {
    socket.addEventListener('open', resolve, { once: true });
    socket.addEventListener('error', () => reject(new Error(`cannot connect to ${endpoint}`)), { once: true });
  });
  let nextId = 1;
  const waiting = new Map();
  const listeners = new Set();
  socket.addEventListener('message', (event) => {
    const message = JSON.parse(event.data);
    if (message.id !== undefined) {
      const call = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
    } else {
      for (const listener of listeners) listener(message);
    }
  });
  const send = (sessionId) => (method, params = {}) => new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject, method });
    socket.send(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }));
  });
  // Resolves with the first event of method (of this session) for which
  // accept is true.
  const event = (sessionId) => (method, accept = () => true, timeout = 60000) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => { listeners.delete(listener); reject(new Error(`no ${method} in ${timeout} ms`)); }, timeout);
    const listener = (message) => {
      if (message.method === method && message.sessionId === sessionId && accept(message.params)) {
        clearTimeout(timer);
        listeners.delete(listener);
        resolve(message.params);
      }
    };
    listeners.add(listener);
  });
  const browser = { socket, send: send(undefined), event: event(undefined) };
  browser.session = (sessionId) => {
    const page = { send: send(sessionId), event: event(sessionId) };
    // The value of a script run in the page (awaited when a promise).
    page.evaluate = async (expression) => {
      const result = await page.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
      if (result.exceptionDetails) {
        throw new Error(`in the page: ${result.exceptionDetails.exception?.description || result.exceptionDetails.text}`);
      }
      return result.result.value;
    };
    // Waits until expression is true in the page.
    page.waitFor = async (expression, timeout = 20000) => {
      const end = Date.now() + timeout;
      for (;;) {
        if (await page.evaluate(`!!(${expression})`)) return;
        if (Date.now() > end) throw new Error(`not true within ${timeout} ms: ${expression}`);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    };
    page.goto = async (url) => {
      const loaded = page.event('Page.loadEventFired');
      await page.send('Page.navigate', { url });
      await loaded;
    };
    page.open = (file) => page.goto(pathToFileURL(file).href);
    // Chooses files through the page's real file input (a CSS selector).
    page.chooseFiles = async (selector, files) => {
      const { root } = await page.send('DOM.getDocument');
      const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector });
      await page.send('DOM.setFileInputFiles', { nodeId, files });
    };
    page.key = async (key, { code = key, keyCode, modifiers = 0, text } = {}) => {
      const codes = { Tab: 9, Enter: 13, ' ': 32, ArrowUp: 38, ArrowDown: 40, ArrowLeft: 37, ArrowRight: 39, Escape: 27 };
      const windowsVirtualKeyCode = keyCode ?? codes[key];
      // Enter types a character: a button is pressed by it.
      if (key === 'Enter' && text === undefined) text = '\r';
      const base = { key, code: key === ' ' ? 'Space' : code, windowsVirtualKeyCode, modifiers };
      await page.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', ...base, ...(text ? { text } : {}) });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
    };
    page.screenshot = async (file) => {
      const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
      fs.writeFileSync(file, Buffer.from(data, 'base64'));
    };
    return page;
  };
  return browser;
}

// The zip's files: name -> bytes, read by python's zipfile (an independent
// reader) into folder.
export function unzip(zipFile, folder) {
  const result = spawnSync('python3', ['-m', 'zipfile', '-e', zipFile, folder], { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`cannot unzip ${zipFile}: ${result.stderr}`);
  const files = {};
  for (const name of fs.readdirSync(folder).sort()) files[name] = fs.readFileSync(path.join(folder, name));
  return files;
}

// Waits until a file named name is complete in folder (chromium writes a
// .crdownload first).
export async function downloaded(folder, name, timeout = 60000) {
  const file = path.join(folder, name);
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (fs.existsSync(file) && !fs.readdirSync(folder).some((f) => f.endsWith('.crdownload'))) return file;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  throw new Error(`${name} was not downloaded within ${timeout} ms`);
}

// A static web server of folder on 127.0.0.1 (a port of its own): resolves
// to {url, close}.
export function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.txt': 'text/plain' };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  })));
}
