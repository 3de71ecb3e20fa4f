'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, close, openPage } = require('./host');

before(launch);
after(close);

const state = (page) => page.evaluate(() => ({
  srvBox: !document.getElementById('srvBox').hidden,
  srvChange: !document.getElementById('srvChange').hidden,
  focus: document.activeElement.id,
  srv: document.getElementById('srv').value,
  usr: document.getElementById('usr').value,
  rem: document.getElementById('rem').checked,
  fs: document.getElementById('fs').checked,
  cl: document.getElementById('cl').checked,
  q: document.getElementById('q').value,
  qIndex: document.getElementById('q').selectedIndex,
  ver: document.getElementById('ver').textContent,
  pill: document.getElementById('pillText').textContent,
  pillDot: document.getElementById('pillDot').className,
  srvDot: document.getElementById('srvDot').className,
  srvText: document.getElementById('srvText').textContent,
  title: document.getElementById('title').textContent,
  play: !document.getElementById('vPlay').hidden,
}));

test('start-up without a stored server waits for one to be typed', async () => {
  const host = await openPage();
  const { page } = host;
  assert.deepEqual(await host.calls(), [{ n: 1, method: 'init', params: {}, raw: '{}' }]);
  const s = await state(page);
  assert.equal(s.srvBox, true);
  assert.equal(s.srvChange, false);
  assert.equal(s.focus, 'srv');
  assert.equal(s.pill, 'Chưa chọn máy chủ');
  assert.equal(s.pillDot, 'dot');
  assert.equal(s.srvDot, 'dot');
  assert.equal(s.srvText, 'Chưa có địa chỉ máy chủ');
  assert.equal(s.title, 'Đăng nhập');
  assert.equal(s.play, false);
  assert.equal(s.ver, 'Launcher 1.0.2');
  await page.clock.runFor(60000);
  assert.equal((await host.calls('status')).length, 0, 'no status query without a server');
  await host.close();
});

test('start-up fills the page from the init reply', async () => {
  const cases = [
    {
      name: 'stored server and user name',
      init: { server: '10.0.0.5:8080', username: 'minh', remember: true, fullscreen: true, closeOnPlay: false, quality: 'medium' },
      want: { srvBox: false, srvChange: true, focus: 'pwd', srv: '10.0.0.5:8080', usr: 'minh', rem: true, fs: true, cl: false, q: 'medium', statusServer: '10.0.0.5:8080' },
    },
    {
      name: 'stored server only',
      init: { server: '10.0.0.5:8080' },
      want: { srvBox: false, focus: 'usr', usr: '', rem: false, cl: true, q: 'best', statusServer: '10.0.0.5:8080' },
    },
    {
      // "high" has no entry: the list shows no selection and sends an empty quality.
      name: 'reply without closeOnPlay, version, and quality high',
      initRaw: { server: 'game.example:8080', username: 'an', quality: 'high' },
      want: { cl: true, q: '', qIndex: -1, ver: 'Launcher ', focus: 'pwd', statusServer: 'game.example:8080' },
    },
    {
      name: 'a reply that is no object',
      initRaw: null,
      want: { srvBox: true, srvChange: false, focus: 'srv', srv: '', cl: true, q: 'best', ver: 'Launcher ', statusServer: undefined },
    },
  ];
  for (const c of cases) {
    const host = await openPage({ init: c.init, initRaw: c.initRaw });
    const s = await state(host.page);
    for (const [k, v] of Object.entries(c.want)) {
      if (k !== 'statusServer') assert.deepEqual(s[k], v, `${c.name}: ${k}`);
    }
    const status = await host.calls('status');
    if (c.want.statusServer === undefined) {
      assert.equal(status.length, 0, c.name);
    } else {
      assert.deepEqual(status.map((x) => x.params), [{ server: c.want.statusServer }], c.name);
    }
    await host.close();
  }
});

test('refresh: 20 s repetition, 700 ms after typing, at once on leaving the field, stale replies dropped', async () => {
  const host = await openPage({ init: { server: 'a:1', username: 'u' } });
  const { page } = host;
  const count = async () => (await host.calls('status')).length;
  const first = await host.waitCall('status');
  assert.equal(await count(), 1);

  await page.clock.runFor(19999);
  assert.equal(await count(), 1);
  await page.clock.runFor(1);
  assert.equal(await count(), 2, 'repeats after 20 s');

  await page.click('#srvChange');
  let s = await state(page);
  assert.equal(s.srvBox, true);
  assert.equal(s.srvChange, false);
  assert.equal(s.focus, 'srv');
  assert.deepEqual(await page.evaluate(() => [srv.selectionStart, srv.selectionEnd]), [0, 3], 'text selected');

  // Each input restarts the 700 ms delay; only the last text is asked for.
  await page.fill('#srv', 'b:2');
  await page.clock.runFor(500);
  await page.fill('#srv', ' b:3 ');
  await page.clock.runFor(699);
  assert.equal(await count(), 2);
  await page.clock.runFor(1);
  assert.equal(await count(), 3);
  const typed = await host.waitCall('status', 3);
  assert.deepEqual(typed.params, { server: 'b:3' }, 'trimmed');

  // Leaving the field asks at once and cancels the pending delayed query.
  await page.fill('#srv', 'c:4');
  await page.focus('#usr');
  assert.equal(await count(), 4);
  const left = await host.waitCall('status', 4);
  assert.deepEqual(left.params, { server: 'c:4' });
  await page.clock.runFor(1000);
  assert.equal(await count(), 4);

  // Replies to earlier queries, arriving after a later one was sent, are not shown.
  const ok = (name) => ({ server: 'x', online: 1, state: 'online', name });
  await host.reply(typed.n, ok('old B'));
  await host.reply(first.n, ok('old A'));
  s = await state(page);
  assert.equal(s.pill, 'Đang kiểm tra máy chủ…');
  await host.reply(left.n, ok('C'));
  assert.equal((await state(page)).pill, 'C · Tốt · 1 người đang chơi');
  await host.reply((await host.waitCall('status', 2)).n, ok('old A2'));
  assert.equal((await state(page)).pill, 'C · Tốt · 1 người đang chơi');

  // Emptying the field shows "no server", and a query still under way cannot overwrite that.
  await page.fill('#srv', 'd:5');
  await page.focus('#usr');
  const pending = await host.waitCall('status', 5);
  await page.fill('#srv', '   ');
  await page.focus('#pwd');
  assert.equal(await count(), 5, 'no query for an empty server');
  await host.reply(pending.n, ok('D'));
  s = await state(page);
  assert.equal(s.pill, 'Chưa chọn máy chủ');
  assert.equal(s.srvText, 'Chưa có địa chỉ máy chủ');
  assert.equal(s.pillDot, 'dot');
  await host.close();
});

test('status display of each kind of reply', async () => {
  const host = await openPage({ init: { server: ' a:1 ', username: 'u' } });
  const { page } = host;
  const cases = [
    { r: { server: 'a:1', online: 12, state: 'online', name: 'Rồng' }, dot: 'dot on', line: 'Rồng · Tốt · 12 online', pill: 'Rồng · Tốt · 12 người đang chơi' },
    { r: { server: 'a:1', online: 0, state: 'maintenance', name: 'Rồng' }, dot: 'dot mt', line: 'Rồng · Bảo trì · 0 online', pill: 'Rồng · Bảo trì · 0 người đang chơi' },
    { r: { server: 'a:1', online: 3, state: 'busy', name: 'Rồng' }, dot: 'dot mt', line: 'Rồng · busy · 3 online', pill: 'Rồng · busy · 3 người đang chơi' },
    // A state named like an object member must not pick up anything from the label table.
    { r: { server: 'a:1', online: 3, state: 'constructor', name: 'Rồng' }, dot: 'dot mt', line: 'Rồng · constructor · 3 online', pill: 'Rồng · constructor · 3 người đang chơi' },
    { r: { server: 'a:1', online: 5, state: 'online', name: '' }, dot: 'dot on', line: 'Quellmar · Tốt · 5 online', pill: 'Quellmar · Tốt · 5 người đang chơi' },
    { r: { error: 'Không kết nối được.', server: '10.9.9.9:8080' }, dot: 'dot off', line: 'Không kết nối được máy chủ', pill: 'Máy chủ 10.9.9.9:8080: không kết nối được' },
    { r: { error: 'Địa chỉ máy chủ không hợp lệ.' }, dot: 'dot off', line: 'Không kết nối được máy chủ', pill: 'Máy chủ a:1: không kết nối được' },
    { r: { server: 'a:1', online: 7, state: 'online', name: 'Rồng' }, dot: 'dot on', line: 'Rồng · Tốt · 7 online', pill: 'Rồng · Tốt · 7 người đang chơi' },
  ];
  let k = 1;
  for (const c of cases) {
    if (k > 1) await page.clock.runFor(20000);
    const call = await host.waitCall('status', k++);
    assert.deepEqual(call.params, { server: 'a:1' });
    await host.reply(call.n, c.r);
    const s = await state(page);
    assert.deepEqual([s.pillDot, s.srvDot, s.srvText, s.pill], [c.dot, c.dot, c.line, c.pill], JSON.stringify(c.r));
  }
  await host.close();
});
