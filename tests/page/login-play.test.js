'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, close, openPage, logIn } = require('./host');

before(launch);
after(close);

const SERVER = '10.0.0.5:8080';
const el = (page, id, prop) => page.evaluate(([i, p]) => document.getElementById(i)[p], [id, prop]);
// A busy button is marked, not disabled, so that it keeps the focus.
const busy = async (page, id) => (await page.getAttribute('#' + id, 'aria-disabled')) === 'true';
const invalid = (page) => page.evaluate(() => ['srv', 'usr', 'pwd'].filter((i) => document.getElementById(i).classList.contains('invalid')));

test('login checks before anything is sent', async () => {
  const host = await openPage({ init: { server: SERVER, username: 'minh' } });
  const { page } = host;
  const cases = [
    // An empty server opens the server box even while it is hidden. The server field keeps its
    // mark through later checks until something is typed into it.
    { srv: '   ', usr: 'minh', pwd: 'x', msg: 'Hãy nhập địa chỉ máy chủ, ví dụ 127.0.0.1:8080', focus: 'srv', invalid: ['srv'] },
    { srv: SERVER, usr: '   ', pwd: 'x', msg: 'Hãy nhập tài khoản.', focus: 'usr', invalid: ['srv', 'usr'] },
    { srv: SERVER, usr: 'minh', pwd: '', msg: 'Hãy nhập mật khẩu.', focus: 'pwd', invalid: ['srv', 'pwd'] },
  ];
  for (const c of cases) {
    await page.evaluate((v) => { srv.value = v.srv; usr.value = v.usr; pwd.value = v.pwd; }, c);
    await page.click('#btnLogin');
    assert.equal(await el(page, 'msgLogin', 'textContent'), c.msg);
    assert.equal(await el(page, 'msgLogin', 'className'), 'msg');
    assert.equal(await el(page, 'msgLogin', 'role') ?? await page.getAttribute('#msgLogin', 'role'), 'alert');
    assert.equal(await host.focused(), c.focus, c.msg);
    assert.deepEqual(await invalid(page), c.invalid, c.msg);
    assert.equal(await page.isVisible('#srvBox'), true);
  }
  assert.equal((await host.calls('login')).length, 0);

  // Texts go out exactly as typed; a password of spaces passes. Enter in a field submits.
  await page.fill('#srv', ' 10.0.0.5 ');
  await page.fill('#usr', ' minh ');
  await page.fill('#pwd', '   ');
  await page.check('#rem');
  await page.press('#pwd', 'Enter');
  const call = await host.waitCall('login');
  assert.deepEqual(call.params, { server: ' 10.0.0.5 ', username: ' minh ', password: '   ', remember: true });
  assert.equal(await el(page, 'msgLogin', 'textContent'), '');
  assert.deepEqual(await invalid(page), []);
  assert.equal(await busy(page, 'btnLogin'), true);
  assert.equal(await el(page, 'btnLogin', 'textContent'), 'Đang đăng nhập…');
  await page.press('#pwd', 'Enter');
  await page.evaluate(() => document.getElementById('vLogin').requestSubmit());
  await page.click('#btnLogin', { force: true });
  assert.equal((await host.calls('login')).length, 1, 'one login at a time');
  assert.equal(await host.focused(), 'btnLogin', 'the busy button keeps the focus');
  await host.reply(call.n, { error: 'Máy chủ không phản hồi.' });
  assert.equal(await busy(page, 'btnLogin'), false);
  assert.equal(await host.focused(), 'btnLogin');
  assert.equal(await el(page, 'btnLogin', 'textContent'), 'Đăng nhập');
  await host.close();
});

test('login replies: password errors clear the password, success opens the play view', async () => {
  const host = await openPage({ init: { server: SERVER, username: 'minh' } });
  const { page } = host;
  for (const c of [
    { error: 'Sai tài khoản hoặc mật khẩu.', pwd: '', focus: 'pwd' },
    { error: 'Tài khoản bị khóa.', pwd: 'secret', focus: 'btnLogin' },
  ]) {
    await page.fill('#pwd', 'secret');
    await page.click('#btnLogin');
    const call = await host.waitCall('login', (await host.calls('login')).length);
    await host.reply(call.n, { error: c.error });
    assert.equal(await el(page, 'msgLogin', 'textContent'), c.error);
    assert.equal(await el(page, 'pwd', 'value'), c.pwd, c.error);
    assert.equal(await host.focused(), c.focus, c.error);
    assert.equal(await page.isVisible('#vLogin'), true);
  }

  await page.fill('#pwd', 'secret');
  await page.click('#btnLogin');
  const call = await host.waitCall('login', 3);
  await host.reply(call.n, { username: 'Minh', server: '10.0.0.5:8080', online: 9, state: 'maintenance', name: '' });
  assert.equal(await page.isVisible('#vPlay'), true);
  assert.equal(await page.isVisible('#vLogin'), false);
  assert.equal(await el(page, 'title', 'textContent'), 'Sẵn sàng');
  assert.equal(await el(page, 'who', 'textContent'), 'Minh');
  assert.equal(await el(page, 'whereText', 'textContent'), 'Máy chủ Quellmar');
  assert.equal(await el(page, 'srv', 'value'), '10.0.0.5:8080');
  assert.equal(await el(page, 'pwd', 'value'), '');
  assert.equal(await el(page, 'msgPlay', 'textContent'), '');
  assert.equal(await el(page, 'pillText', 'textContent'), 'Quellmar · Bảo trì · 9 người đang chơi');
  assert.equal(await el(page, 'pillDot', 'className'), 'dot mt');
  assert.equal(await host.focused(), 'btnPlay');

  // While logged in the status follows the login's server, whatever the field holds.
  await page.evaluate(() => { srv.value = 'other:1'; });
  const n = (await host.calls('status')).length;
  await page.clock.runFor(20000);
  assert.deepEqual((await host.waitCall('status', n + 1)).params, { server: '10.0.0.5:8080' });
  await host.close();
});

test('play replies', async () => {
  const working = 'Đang mở game…';
  const cases = [
    { name: 'error', r: { error: 'Không tìm thấy ruffle.exe.\nHãy cài lại launcher.' }, view: 'vPlay', box: 'msgPlay', text: 'Không tìm thấy ruffle.exe.\nHãy cài lại launcher.', cls: 'msg', disabled: false, role: 'alert', focus: 'btnPlay' },
    { name: 'shown', r: { ok: true, shown: true, closing: false }, view: 'vPlay', box: 'msgPlay', text: 'Đã mở cửa sổ game. Có thể đóng launcher hoặc bấm CHƠI NGAY lần nữa để mở thêm cửa sổ.', cls: 'msg ok', disabled: false, role: 'status', focus: 'btnPlay' },
    { name: 'not shown', r: { ok: true, shown: false, closing: false }, view: 'vPlay', box: 'msgPlay', text: 'Game đang khởi động nhưng chưa thấy cửa sổ game. Nếu game không hiện, hãy bấm CHƠI NGAY lần nữa.', cls: 'msg ok', disabled: false, role: 'status', focus: 'btnPlay' },
    { name: 'closing', r: { ok: true, shown: true, closing: true }, view: 'vPlay', box: 'msgPlay', text: 'Đã vào game. Launcher sẽ tự đóng…', cls: 'msg ok', disabled: true, role: 'status', focus: 'btnPlay' },
    { name: 'relogin', r: { relogin: true, error: 'Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại.' }, view: 'vLogin', box: 'msgLogin', text: 'Phiên đăng nhập đã hết hạn. Vui lòng đăng nhập lại.', cls: 'msg', disabled: false, role: 'alert', focus: 'pwd' },
  ];
  for (const c of cases) {
    const host = await openPage({ init: { server: SERVER, username: 'minh' } });
    const { page } = host;
    await logIn(host);
    await page.click('#btnPlay');
    const call = await host.waitCall('play');
    assert.deepEqual(call.params, { fullscreen: false, quality: 'best', display: 'sharp', closeOnPlay: true });
    assert.equal(await busy(page, 'btnPlay'), true);
    assert.equal(await host.focused(), 'btnPlay', 'the busy button keeps the focus');
    assert.equal(await el(page, 'msgPlay', 'textContent'), working);
    assert.equal(await el(page, 'msgPlay', 'className'), 'msg ok');
    assert.equal(await page.getAttribute('#msgPlay', 'role'), 'status', 'progress is read out politely');
    await host.reply(call.n, c.r);
    assert.equal(await page.isVisible('#' + c.view), true, c.name);
    assert.equal(await el(page, c.box, 'textContent'), c.text, c.name);
    assert.equal(await el(page, c.box, 'className'), c.cls, c.name);
    assert.equal(await page.getAttribute('#' + c.box, 'role'), c.role, c.name);
    assert.equal(await busy(page, 'btnPlay'), c.disabled, c.name);
    assert.equal(await host.focused(), c.focus, c.name);
    if (c.name === 'error') assert.match(await el(page, 'msgPlay', 'innerText'), /ruffle\.exe\.\nHãy/, 'line break shown');
    if (c.name === 'closing') {
      await page.keyboard.press('Enter');
      await page.click('#btnPlay', { force: true });
      assert.equal((await host.calls('play')).length, 1, 'a closing launcher starts nothing more');
    }
    if (c.name === 'relogin') {
      // Logged out again: the status follows the server field.
      await page.evaluate(() => { srv.value = 'field:9'; });
      const n = (await host.calls('status')).length;
      await page.clock.runFor(20000);
      assert.deepEqual((await host.waitCall('status', n + 1)).params, { server: 'field:9' });
      await page.keyboard.press('Enter');
      assert.equal((await host.calls('play')).length, 1, 'Enter no longer plays');
    }
    await host.close();
  }
});

test('logout with and without remember', async () => {
  for (const remember of [false, true]) {
    const host = await openPage({ init: { server: SERVER, username: 'minh', remember } });
    const { page } = host;
    await logIn(host);
    await page.evaluate(() => { msgLogin.textContent = 'cũ'; });
    const n = (await host.calls('status')).length;
    await page.click('#btnOut');
    await host.waitCall('logout');
    await page.waitForSelector('#vLogin:not([hidden])');
    assert.equal(await el(page, 'title', 'textContent'), 'Đăng nhập');
    assert.equal(await el(page, 'usr', 'value'), remember ? 'minh' : '');
    assert.equal(await host.focused(), remember ? 'pwd' : 'usr');
    assert.equal(await el(page, 'msgLogin', 'textContent'), '');
    assert.equal(await page.isVisible('#msgLogin'), false, 'an empty message box is not drawn');
    assert.equal((await host.calls('status')).length, n + 1, 'status refreshed');
    await host.close();
  }
});

test('links send their target and the current server; errors go to the current view', async () => {
  const host = await openPage({ init: { server: '', username: '' } });
  const { page } = host;
  await host.answer('open', { error: 'Hãy nhập địa chỉ máy chủ trước.' });
  await page.fill('#srv', ' 10.0.0.7 ');
  for (const [i, what] of ['account', 'password', 'home'].entries()) {
    await page.click(`#vLogin [data-open="${what}"]`);
    assert.deepEqual((await host.waitCall('open', i + 1)).params, { what, server: ' 10.0.0.7 ' });
  }
  assert.deepEqual(await page.$$eval('[data-open]', (a) => a.map((x) => [x.getAttribute('data-open'), x.textContent, x.getAttribute('href')])), [
    ['account', 'Tài khoản trên web', null], ['password', 'Đổi mật khẩu', null], ['home', 'Trang chủ', null],
    ['account', 'Tài khoản', null], ['password', 'Đổi mật khẩu', null], ['home', 'Trang chủ', null],
  ]);
  assert.equal(await el(page, 'msgLogin', 'textContent'), 'Hãy nhập địa chỉ máy chủ trước.');

  await host.answer('open', {});
  await logIn(host, { server: '10.0.0.7:8080' });
  await host.answer('open', { error: 'Lỗi: mở trang' });
  await page.click('#vPlay [data-open="home"]');
  assert.deepEqual((await host.waitCall('open', 4)).params, { what: 'home', server: '10.0.0.7:8080' });
  assert.equal(await el(page, 'msgPlay', 'textContent'), 'Lỗi: mở trang');
  assert.equal(await el(page, 'msgLogin', 'textContent'), '');
  await host.close();
});

test('preferences are sent on each change, one update at a time; Enter plays except on a button, a link or the list', async () => {
  const host = await openPage({ init: { server: SERVER, username: 'minh', quality: 'best' } });
  const { page } = host;
  await logIn(host);
  await page.check('#fs');
  await page.selectOption('#q', 'high8x8');
  await page.uncheck('#cl');
  assert.deepEqual((await host.calls('prefs')).map((c) => c.params), [
    { fullscreen: true, quality: 'best', display: 'sharp', closeOnPlay: true },
    { fullscreen: true, quality: 'high8x8', display: 'sharp', closeOnPlay: true },
    { fullscreen: true, quality: 'high8x8', display: 'sharp', closeOnPlay: false },
  ]);
  // While an update is unanswered, the changes after it wait for its reply and go as one update.
  await host.answer('prefs', undefined);
  await page.selectOption('#q', 'medium');
  const held = await host.waitCall('prefs', 4);
  assert.equal(held.params.quality, 'medium');
  await page.uncheck('#fs');
  await page.check('#fs');
  await page.selectOption('#q', 'high8x8');
  assert.equal((await host.calls('prefs')).length, 4);
  await host.answer('prefs', {});
  await host.reply(held.n, {});
  assert.deepEqual((await host.waitCall('prefs', 5)).params,
    { fullscreen: true, quality: 'high8x8', display: 'sharp', closeOnPlay: false });
  assert.equal((await host.calls('prefs')).length, 5);

  // Enter on a button or link does its own action; on a box it plays; on the list nothing.
  const cases = [
    { focus: '#q', play: 0 },
    { focus: '#fs', play: 1 },
    { focus: '#cl', play: 1 },
    { focus: '#btnPlay', play: 1 },
    { focus: '#vPlay [data-open="account"]', open: 'account' },
    { focus: '#vPlay [data-open="password"]', open: 'password' },
    { focus: '#vPlay [data-open="home"]', open: 'home' },
    { focus: '#btnOut', logout: 1 },
  ];
  let plays = 0;
  let opens = 0;
  for (const c of cases) {
    const what = c.focus;
    await page.focus(what);
    await page.keyboard.press('Enter');
    if (c.play) {
      const call = await host.waitCall('play', ++plays);
      assert.deepEqual(call.params, { fullscreen: true, quality: 'high8x8', display: 'sharp', closeOnPlay: false }, what);
      await page.keyboard.press('Enter');
      assert.equal((await host.calls('play')).length, plays, `${what}: a busy play button ignores Enter`);
      await host.reply(call.n, { ok: true, shown: true, closing: false });
    }
    if (c.open) assert.deepEqual((await host.waitCall('open', ++opens)).params, { what: c.open, server: SERVER }, what);
    if (c.logout) await host.waitCall('logout');
    assert.equal((await host.calls('play')).length, plays, what);
    assert.equal((await host.calls('open')).length, opens, what);
    assert.equal((await host.calls('logout')).length, c.logout || 0, what);
  }
  assert.deepEqual([await el(page, 'fs', 'checked'), await el(page, 'cl', 'checked')], [true, false],
    "Enter on a box does not tick it");
  await host.close();
});
