'use strict';
// A scripted stand-in for the launcher host. In the page it provides `qlmCall`, records every call
// and answers the methods it has a canned reply for, later and through `window.__qlm` as the real
// host does; the others wait until a test answers them by number.
const { chromium } = require('playwright-core');
const { assembledPage } = require('./assemble');

const URL = 'http://launcher.test/';
const KEY = 'qlm.testHost';

function hostScript(cfg) {
  const host = { calls: [], auto: cfg.auto };
  // Kept under a symbol so that the page's global names stay exactly what the page defines.
  Object.defineProperty(window, Symbol.for(cfg.key), { value: host });
  window.qlmCall = function (n, method, params) {
    host.calls.push({ n, method, params: JSON.parse(params), raw: params });
    if (Object.prototype.hasOwnProperty.call(host.auto, method)) {
      const reply = host.auto[method];
      Promise.resolve().then(() => window.__qlm(n, reply === null ? undefined : structuredClone(reply)));
    }
  };
}

const defaultInit = {
  server: '', serverSource: '', username: '', remember: false, fullscreen: false,
  quality: 'best', display: 'fit', closeOnPlay: true, version: '1.0.2', os: 'windows',
};

let browser;
let html;

async function launch() {
  html = assembledPage();
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  return browser;
}

async function close() {
  if (browser) await browser.close();
  browser = undefined;
}

class Host {
  constructor(context, page) {
    this.context = context;
    this.page = page;
  }

  // All calls so far, or those of one method.
  async calls(method) {
    const all = await this.page.evaluate((key) => window[Symbol.for(key)].calls, KEY);
    return method ? all.filter((c) => c.method === method) : all;
  }

  // Waits (in real time; the page's clock may be stopped) until the page has made `count` calls
  // of the method, and gives the last of them.
  async waitCall(method, count = 1) {
    for (let i = 0; i < 200; i++) {
      const c = await this.calls(method);
      if (c.length >= count) return c[count - 1];
      await new Promise((r) => setTimeout(r, 10));
    }
    throw new Error(`no ${method} call number ${count}`);
  }

  // Answers call n the way the host does: an evaluation of window.__qlm(n, reply).
  async reply(n, reply) {
    await this.page.evaluate(([num, obj]) => window.__qlm(num, obj), [n, reply]);
  }

  // From now on answers this method at once with the reply; undefined holds its calls again.
  async answer(method, reply) {
    await this.page.evaluate(([key, m, r]) => {
      const auto = window[Symbol.for(key)].auto;
      if (r === undefined) delete auto[m]; else auto[m] = r;
    }, [KEY, method, reply === undefined ? undefined : reply]);
  }

  async text(id) {
    return this.page.evaluate((i) => document.getElementById(i).textContent, id);
  }

  async focused() {
    return this.page.evaluate(() => document.activeElement && document.activeElement.id);
  }

  async close() {
    await this.context.close();
  }
}

// Opens the assembled page in a fresh 940 x 600 window with a stopped clock. `init` is merged
// into the default init reply; `auto` gives further canned replies (by method).
// `initRaw` replaces the init reply whole (null: a reply with no object at all).
async function openPage({ init = {}, initRaw, auto = {}, reducedMotion = 'no-preference', clock = true } = {}) {
  const context = await browser.newContext({ viewport: { width: 940, height: 600 }, reducedMotion });
  const page = await context.newPage();
  if (clock) {
    // An installed clock runs in real time until paused; the tests move it by hand.
    await page.clock.install({ time: new Date('2025-01-01T00:00:00Z') });
    await page.clock.pauseAt(new Date('2025-01-01T00:00:01Z'));
  }
  const replies = { init: initRaw !== undefined ? initRaw : { ...defaultInit, ...init },
    prefs: {}, logout: {}, open: {}, ...auto };
  for (const k of Object.keys(replies)) if (replies[k] === undefined) delete replies[k];
  await page.addInitScript(hostScript, { key: KEY, auto: replies });
  await page.route(URL, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: html }));
  await page.goto(URL);
  const host = new Host(context, page);
  if ('init' in replies) {
    // Start-up is done once the version line is filled.
    await page.waitForFunction(() => document.getElementById('ver').textContent !== '', null, { polling: 10 });
  }
  return host;
}

module.exports = { launch, close, openPage, URL, defaultInit };

// Logs in through the page with a successful reply and waits for the play view.
async function logIn(host, reply = {}) {
  const r = { username: 'Minh', server: '10.0.0.5:8080', online: 42, state: 'online', name: 'Rồng Lửa', ...reply };
  const { page } = host;
  if (await page.isHidden('#srvBox')) await page.click('#srvChange');
  await page.fill('#srv', r.server);
  await page.fill('#usr', 'minh');
  await page.fill('#pwd', 'secret');
  const before = (await host.calls('login')).length;
  await page.click('#btnLogin');
  const call = await host.waitCall('login', before + 1);
  await host.reply(call.n, r);
  await page.waitForSelector('#vPlay:not([hidden])');
  return r;
}

module.exports.logIn = logIn;
