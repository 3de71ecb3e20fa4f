'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const axe = require('axe-core');
const { launch, close, openPage, logIn } = require('./host');

before(launch);
after(close);

const SERVER = '10.0.0.5:8080';
const RING = 'rgb(255, 222, 0) solid 2px';

// The audit runs inside the page. The page's policy refuses any added script, so axe's source
// goes in as an evaluation, as the test's other page calls do.
async function audit(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axe.source);
  const r = await page.evaluate((values) => window.axe.run(document, {
    runOnly: { type: 'tag', values }, resultTypes: ['violations'],
  }), ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice']);
  return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// The focused control, by id or, for the links, by target.
const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e.id || e.getAttribute('data-open') || e.tagName;
});

test('axe finds nothing in the login view, with a stored account, after a login error, in the play view and after a play error', async () => {
  const found = {};
  // axe waits on timers of its own: these pages run on the real clock.
  let host = await openPage({ clock: false });
  found['login view'] = await audit(host.page);
  await host.close();

  host = await openPage({ clock: false, init: { server: SERVER, username: 'minh', remember: true } });
  const { page } = host;
  await host.reply((await host.waitCall('status')).n, { server: SERVER, online: 12, state: 'online', name: 'Rồng Lửa' });
  found['stored server and account'] = await audit(page);
  await page.fill('#pwd', 'sai');
  await page.click('#btnLogin');
  await host.reply((await host.waitCall('login')).n, { error: 'Sai tài khoản hoặc mật khẩu.' });
  found['login error'] = await audit(page);
  await logIn(host);
  found['play view'] = await audit(page);
  await page.click('#btnPlay');
  await host.reply((await host.waitCall('play')).n, { error: 'Không tìm thấy ruffle.exe.\nHãy cài lại launcher.' });
  assert.equal(await page.isVisible('#msgPlay'), true);
  found['play error'] = await audit(page);
  await host.close();

  assert.deepEqual(found, {
    'login view': [], 'stored server and account': [], 'login error': [], 'play view': [], 'play error': [],
  });
});

test('contrast that the audit cannot measure: over pictures, placeholders and field edges', async () => {
  const host = await openPage();
  const got = await host.page.evaluate(async () => {
    const rgb = (c) => c.match(/[\d.]+/g).slice(0, 3).map(Number);
    const lum = ([r, g, b]) => {
      const f = (c) => { const s = c / 255; return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4; };
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    const ratio = (a, b) => { const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x); return (hi + 0.05) / (lo + 0.05); };
    const style = (id, pseudo) => getComputedStyle(document.getElementById(id), pseudo);
    // The paper picture's darkest pixel is the worst ground for the text on it.
    const url = /url\("(.*)"\)/.exec(getComputedStyle(document.querySelector('.welcome')).backgroundImage)[1];
    const img = new Image();
    img.src = url;
    await img.decode();
    const cv = document.createElement('canvas');
    [cv.width, cv.height] = [img.width, img.height];
    cv.getContext('2d').drawImage(img, 0, 0);
    const px = cv.getContext('2d').getImageData(0, 0, img.width, img.height).data;
    let darkest = [255, 255, 255];
    for (let i = 0; i < px.length; i += 4) if (lum([px[i], px[i + 1], px[i + 2]]) < lum(darkest)) darkest = [px[i], px[i + 1], px[i + 2]];
    const panel = rgb(style('panel').backgroundColor);
    return [
      ['account name on the paper', ratio(rgb(style('who').color), darkest), 4.5],
      ['welcome text on the paper', ratio(rgb(getComputedStyle(document.querySelector('.welcome')).color), darkest), 4.5],
      ['title on its bar', ratio(rgb(style('title').color), rgb(style('title').backgroundColor)), 4.5],
      ['server placeholder', ratio(rgb(style('srv', '::placeholder').color), rgb(style('srv').backgroundColor)), 4.5],
      ...['srv', 'usr', 'pwd', 'q'].map((id) => [`${id} edge on the panel`, ratio(rgb(style(id).borderTopColor), panel), 3]),
    ];
  });
  for (const [what, ratio, least] of got) assert.ok(ratio >= least, `${what}: ${ratio.toFixed(2)} < ${least}`);
  await host.close();
});

test('keyboard only: log in, play, log out', async () => {
  const host = await openPage();
  const { page } = host;
  const { keyboard } = page;
  assert.equal(await focused(page), 'srv');
  await keyboard.type(SERVER);
  await keyboard.press('Tab');
  await keyboard.type('minh');
  await keyboard.press('Tab');
  await keyboard.type('secret');
  await keyboard.press('Tab');
  assert.equal(await focused(page), 'rem');
  await keyboard.press('Space');
  await keyboard.press('Tab');
  assert.equal(await focused(page), 'btnLogin');
  await keyboard.press('Enter');
  const login = await host.waitCall('login');
  assert.deepEqual(login.params, { server: SERVER, username: 'minh', password: 'secret', remember: true });
  assert.equal(await focused(page), 'btnLogin', 'the busy button keeps the focus');
  await keyboard.press('Enter');
  await host.reply(login.n, { username: 'Minh', server: SERVER, online: 3, state: 'online', name: 'Rồng Lửa' });
  assert.equal((await host.calls('login')).length, 1);
  assert.equal(await focused(page), 'btnPlay');

  await keyboard.press('Enter');
  const play = await host.waitCall('play');
  assert.equal(await focused(page), 'btnPlay', 'the busy button keeps the focus');
  await host.reply(play.n, { ok: true, shown: true, closing: false });
  assert.equal(await focused(page), 'btnPlay');

  // Down to the logout button, past everything of the play view; Enter there logs out even
  // with close-on-play ticked, and starts no game.
  const stops = [];
  for (let i = 0; i < 7; i++) {
    await keyboard.press('Tab');
    stops.push(await focused(page));
  }
  assert.deepEqual(stops, ['fs', 'cl', 'q', 'account', 'password', 'home', 'btnOut']);
  assert.equal(await page.isChecked('#cl'), true);
  await keyboard.press('Enter');
  await host.waitCall('logout');
  await page.waitForSelector('#vLogin:not([hidden])');
  assert.equal(await focused(page), 'pwd');
  assert.equal((await host.calls('play')).length, 1);
  assert.equal((await host.calls('open')).length, 0);
  await host.close();
});

test('every control focused from the keyboard shows the same ring', async () => {
  const host = await openPage({ init: { server: SERVER, username: 'minh' } });
  const { page } = host;
  const walk = async (count) => {
    const seen = [];
    for (let i = 0; i < count; i++) {
      seen.push([await focused(page), await page.evaluate(() => getComputedStyle(document.activeElement).outline)]);
      await page.keyboard.press('Tab');
    }
    return seen;
  };
  const ringed = (ids) => ids.map((id) => [id, RING]);

  await page.focus('#usr');
  await page.keyboard.press('Shift+Tab');
  assert.deepEqual(await walk(8), ringed(['srvChange', 'usr', 'pwd', 'rem', 'btnLogin', 'account', 'password', 'home']));
  await page.focus('#usr');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  assert.deepEqual(await walk(1), ringed(['srv']), 'the server field, opened by Enter on its link');

  await logIn(host);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  assert.deepEqual(await walk(8), ringed(['btnPlay', 'fs', 'cl', 'q', 'account', 'password', 'home', 'btnOut']));
  await host.close();
});

// A screenshot's pixels inside a margin, as [r, g, b] triples, decoded by the browser.
async function inner(context, png, margin) {
  const viewer = await context.newPage();
  const px = await viewer.evaluate(async ([b64, m]) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const cv = document.createElement('canvas');
    [cv.width, cv.height] = [img.width, img.height];
    cv.getContext('2d').drawImage(img, 0, 0);
    const d = cv.getContext('2d').getImageData(m, m, img.width - 2 * m, img.height - 2 * m).data;
    const out = [];
    for (let i = 0; i < d.length; i += 4) out.push([d[i], d[i + 1], d[i + 2]]);
    return out;
  }, [png.toString('base64'), margin]);
  await viewer.close();
  return px;
}

test('under forced colours the check boxes show whether they are ticked, and the focus ring stays', async () => {
  const host = await openPage({ init: { server: SERVER, username: 'minh' } });
  const { page, context } = host;
  await page.emulateMedia({ forcedColors: 'active' });
  assert.equal(await page.evaluate(() => matchMedia('(forced-colors: active)').matches), true);
  // The share of the box inside its frame that changes when it is ticked: the frame itself may
  // change colour with the pointer over it, a tick fills the inside.
  const compare = async (id) => {
    const box = page.locator('#' + id);
    const shot = async () => {
      await page.mouse.move(0, 0);
      return inner(context, await box.screenshot({ animations: 'disabled' }), 3);
    };
    await box.uncheck();
    const off = await shot();
    await box.check();
    const on = await shot();
    const changed = on.filter((p, i) => p.reduce((sum, c, k) => sum + Math.abs(c - off[i][k]), 0) > 96).length;
    return changed / on.length;
  };
  const ringOf = async (id) => {
    await page.focus('#' + id);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    return page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return [document.activeElement.id, s.outlineStyle, s.outlineWidth];
    });
  };

  const got = [['rem', await compare('rem')]];
  assert.deepEqual(await ringOf('rem'), ['rem', 'solid', '2px']);
  await logIn(host);
  for (const id of ['fs', 'cl']) got.push([id, await compare(id)]);
  assert.deepEqual(await ringOf('fs'), ['fs', 'solid', '2px']);
  for (const [id, share] of got) assert.ok(share > 0.15, `${id}: only ${(share * 100).toFixed(1)}% of the box changes when ticked`);
  await host.close();
});

test('live regions: the status pill speaks politely and only on a change, errors are alerts', async () => {
  const host = await openPage({ init: { server: SERVER, username: 'minh' } });
  const { page } = host;
  const role = (id) => page.getAttribute('#' + id, 'role');
  assert.deepEqual([await role('pill'), await role('msgLogin'), await role('msgPlay')], ['status', 'alert', 'status']);
  await page.evaluate(() => {
    window.__writes = 0;
    new MutationObserver((m) => { window.__writes += m.length; })
      .observe(document.getElementById('pill'), { childList: true, subtree: true, characterData: true });
  });
  // Observers report in a microtask, done before the next evaluation starts.
  const writes = () => page.evaluate(() => window.__writes);
  const reply = { server: SERVER, online: 12, state: 'online', name: 'Rồng Lửa' };
  await host.reply((await host.waitCall('status')).n, reply);
  const first = await writes();
  assert.ok(first > 0);
  await page.clock.runFor(20000);
  await host.reply((await host.waitCall('status', 2)).n, reply);
  assert.equal(await writes(), first, 'the same status is not read out again');
  await page.clock.runFor(20000);
  await host.reply((await host.waitCall('status', 3)).n, { ...reply, online: 13 });
  assert.ok(await writes() > first);
  await host.close();
});
