'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { launch, close, openPage, logIn } = require('./host');
const { root, pageSource, assembledPage } = require('./assemble');

before(launch);
after(close);

const SERVER = '10.0.0.5:8080';
const shots = path.join(root, 'build', 'page-screenshots');

test('the assembled page stays under 400 KB and allows only its own script', () => {
  const size = Buffer.byteLength(assembledPage());
  assert.ok(size < 400 * 1024, `assembled page is ${size} bytes`);
  const src = pageSource();
  const script = /<script>([\s\S]*?)<\/script>/.exec(src)[1];
  const hash = crypto.createHash('sha256').update(script, 'utf8').digest('base64');
  assert.ok(src.includes(`script-src 'sha256-${hash}'`),
    'the policy names another script: run tools/assets/page-script-hash.js after editing the script');
});

test('only the two bridge names are global', async () => {
  const host = await openPage();
  const names = await host.page.evaluate(() => Object.getOwnPropertyNames(window));
  await host.page.goto('about:blank');
  const blank = new Set(await host.page.evaluate(() => Object.getOwnPropertyNames(window)));
  assert.ok(blank.has('qlmCall'), 'the host provides qlmCall before any script runs');
  assert.deepEqual(names.filter((n) => !blank.has(n)), ['__qlm']);
  await host.close();
});

test('text from the host is shown as text and runs nothing', async () => {
  const evil = '<img src=x onerror="window.__pwned=1"><b>X</b>';
  const host = await openPage({ init: { server: SERVER, username: 'minh' } });
  const { page } = host;
  await host.reply((await host.waitCall('status')).n, { server: SERVER, online: 1, state: evil, name: evil });
  await page.fill('#pwd', 'x');
  await page.click('#btnLogin');
  await host.reply((await host.waitCall('login')).n, { error: evil });
  assert.equal(await page.evaluate(() => msgLogin.textContent), evil);
  assert.equal(await page.evaluate(() => msgLogin.children.length), 0);
  await logIn(host, { username: evil, name: evil });
  await page.click('#btnPlay');
  await host.reply((await host.waitCall('play')).n, { error: evil });
  const got = await page.evaluate(() => ['srvText', 'pillText', 'who', 'whereText', 'msgPlay']
    .map((id) => [id, document.getElementById(id).textContent, document.getElementById(id).children.length]));
  for (const [id, text, children] of got) {
    assert.ok(text.includes(evil), `${id}: ${text}`);
    assert.equal(children, 0, id);
  }
  assert.equal(await page.evaluate(() => document.images.length), 1, 'only the logo');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  await host.close();
});

test('the policy blocks network scripts, pictures, frames, requests and forms even if markup got in', async () => {
  let hits = 0;
  const server = http.createServer((req, res) => { hits++; res.end('window.__ran = 1;'); });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}`;
  const host = await openPage({ init: { server: SERVER, username: 'minh' }, clock: false });
  const { page } = host;
  const violations = await page.evaluate(async (b) => {
    const seen = [];
    document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective));
    const box = document.createElement('div');
    box.innerHTML = `<img src="${b}/p.png"><img src="data:," onerror="window.__ran = 2">`
      + `<iframe src="${b}/f"></iframe><form action="${b}/post" method="post"><input name="a"></form>`;
    document.body.append(box);
    const remote = document.createElement('script');
    remote.src = `${b}/s.js`;
    document.body.append(remote);
    const inline = document.createElement('script');
    inline.textContent = 'window.__ran = 3;';
    document.body.append(inline);
    try { await fetch(`${b}/x`); } catch (e) { /* refused */ }
    box.querySelector('form').submit();
    await new Promise((r) => setTimeout(r, 500));
    return seen;
  }, base);
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(hits, 0, 'nothing reached the network');
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  for (const d of ['img-src', 'frame-src', 'script-src-elem', 'connect-src', 'form-action']) {
    assert.ok(violations.includes(d), `${d} refused (${violations})`);
  }
  await host.close();
  server.close();
});

test('no context menu, drops ignored', async () => {
  const host = await openPage({ init: { server: SERVER, username: 'minh' } });
  const { page } = host;
  await page.evaluate(() => {
    window.__menus = [];
    window.addEventListener('contextmenu', (e) => window.__menus.push([e.target.id || e.target.tagName, e.defaultPrevented]));
  });
  await page.click('#title', { button: 'right' });
  await page.mouse.click(200, 300, { button: 'right' });
  await page.click('#usr', { button: 'right' });
  // Inside input elements the window's own setting switches the menu off, not the page.
  assert.deepEqual(await page.evaluate(() => window.__menus), [['title', true], ['BODY', true], ['usr', false]]);

  const prevented = await page.evaluate(() => ['dragenter', 'dragover', 'drop'].map((type) => {
    const dt = new DataTransfer();
    dt.items.add(new File(['x'], 'evil.html', { type: 'text/html' }));
    const e = new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true });
    document.getElementById('panel').dispatchEvent(e);
    return [type, e.defaultPrevented, dt.dropEffect];
  }));
  assert.deepEqual(prevented, [['dragenter', true, 'none'], ['dragover', true, 'none'], ['drop', true, 'none']]);
  await host.close();
});

test('reduced motion stops the shine and every animation', async () => {
  for (const motion of ['no-preference', 'reduce']) {
    const host = await openPage({ init: { server: SERVER, username: 'minh' }, reducedMotion: motion });
    await logIn(host);
    const got = await host.page.evaluate(() => ({
      shine: getComputedStyle(document.querySelector('#btnPlay .shine')).display,
      animations: document.getAnimations().map((a) => a.animationName + ' ' + a.effect.getTiming().duration),
      transition: getComputedStyle(document.querySelector('#btnPlay .choi')).transitionDuration,
    }));
    if (motion === 'reduce') {
      assert.deepEqual(got, { shine: 'none', animations: [], transition: '0s' });
    } else {
      assert.deepEqual(got, { shine: 'block', animations: ['sweep 2600'], transition: '0.15s' });
    }
    await host.close();
  }
});

test('940 x 600: geometry, colours, no scrolling; screenshots of login, play and an error', async () => {
  fs.mkdirSync(shots, { recursive: true });
  const host = await openPage({ init: { server: SERVER, username: 'minh', remember: true } });
  const { page } = host;
  const longName = 'Máy chủ có một cái tên rất dài để thử dấu ba chấm ở cuối dòng trạng thái';
  await host.reply((await host.waitCall('status')).n, { server: SERVER, online: 1287, state: 'online', name: 'Rồng Lửa' });
  const box = (sel) => page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * 100) / 100);
  }, sel);
  const noScroll = async (what) => assert.deepEqual(await page.evaluate(() => [
    document.documentElement.scrollWidth, document.documentElement.scrollHeight,
    document.body.scrollWidth, document.body.scrollHeight, getComputedStyle(document.body).overflow,
  ]), [940, 600, 940, 600, 'hidden'], what);

  assert.deepEqual(await box('#panel'), [558, 22, 360, 556]);
  assert.deepEqual(await box('#brand'), [26, 14, 230, 127]);
  assert.deepEqual(await box('#brand img'), [26, 14, 230, 127]);
  const foot = await box('#foot');
  assert.deepEqual([foot[0], foot[0] + foot[2], foot[1] + foot[3]], [26, 540, 582]);
  const [pill, ver] = [await box('#pill'), await box('#ver')];
  assert.equal(Math.round(ver[1] - (pill[1] + pill[3])), 6, 'pill above the version line, 6 apart');
  assert.equal((await box('#title'))[3], 44);
  for (const f of ['#usr', '#pwd']) assert.equal((await box(f))[3], 34, f);

  const css = (sel, prop) => page.evaluate(([s, p]) => getComputedStyle(document.querySelector(s)).getPropertyValue(p), [sel, prop]);
  const colours = [
    ['body', 'background-color', 'rgb(4, 11, 39)'], ['body', 'color', 'rgb(240, 230, 200)'],
    ['body', 'font-size', '14px'], ['body', 'line-height', '20.3px'], ['body', 'cursor', 'default'],
    ['body', 'user-select', 'none'], ['#usr', 'user-select', 'text'], ['#msgLogin', 'user-select', 'text'],
    ['body', 'background-position', '0px 0px, 0px 0px, 0px 0px, -250px 120px'],
    ['body', 'background-size', '100% 100%, 100% 100%, 100% 100%, auto 100%'],
    ['#brand', 'mix-blend-mode', 'lighten'],
    ['#panel', 'background-color', 'rgb(35, 31, 38)'], ['#title', 'background-color', 'rgb(132, 68, 0)'],
    ['#title', 'color', 'rgb(234, 207, 114)'], ['#title', 'font-size', '18px'], ['#title', 'text-transform', 'uppercase'],
    ['label[for=usr]', 'color', 'rgb(234, 207, 114)'],
    ['#usr', 'color', 'rgb(255, 236, 170)'], ['#usr', 'background-color', 'rgb(99, 89, 107)'], ['#usr', 'border-top-color', 'rgb(133, 122, 144)'],
    ['#btnLogin', 'color', 'rgb(58, 35, 0)'], ['#btnLogin', 'text-transform', 'uppercase'],
    ['#btnLogin', 'background-image', 'linear-gradient(rgb(255, 228, 92), rgb(255, 196, 0))'],
    ['[data-open]', 'color', 'rgb(207, 165, 92)'], ['#srvDot', 'background-color', 'rgb(78, 255, 0)'],
    ['#pillText', 'text-overflow', 'ellipsis'], ['#msgLogin', 'white-space', 'pre-line'],
  ];
  for (const [sel, prop, want] of colours) assert.equal(await css(sel, prop), want, `${sel} ${prop}`);
  assert.match(await css('body', 'font-family'), /^"Segoe UI"/);
  for (const side of ['::before', '::after']) {
    const orn = await page.evaluate((p) => {
      const c = getComputedStyle(document.getElementById('title'), p);
      return [c.width, c.height, c.backgroundImage.slice(0, 27)];
    }, side);
    assert.deepEqual(orn, ['17px', '17px', 'url("data:image/png;base64,'], `ornament ${side}`);
  }
  await noScroll('login view');
  await page.screenshot({ path: path.join(shots, 'login.png') });

  // The focused field shows the yellow ring; an invalid one the red border.
  await page.focus('#usr');
  assert.equal(await css('#usr', 'outline'), 'rgb(255, 222, 0) solid 2px');
  await page.fill('#usr', '');
  await page.click('#btnLogin');
  assert.equal(await css('#usr', 'border-top-color'), 'rgb(208, 48, 27)');
  assert.deepEqual([await css('#msgLogin', 'color'), await css('#msgLogin', 'background-color'), await css('#msgLogin', 'border-top-color')],
    ['rgb(255, 209, 200)', 'rgb(90, 29, 20)', 'rgb(166, 58, 40)']);
  await page.fill('#usr', 'minh');

  await logIn(host, { name: 'Rồng Lửa', online: 1287 });
  const [btn, face, choi, shine] = [await box('#btnPlay'), await box('#btnPlay .face'), await box('#btnPlay .choi'), await box('#btnPlay .shine')];
  assert.deepEqual([btn[0], btn[2], btn[3]], [592, 292, 131], 'play button');
  assert.deepEqual([face[0] - btn[0], face[1] - btn[1], face[2], face[3]], [3, 3, 286, 125], 'face 2 px inside the 1 px frame');
  assert.deepEqual([Math.round(choi[2] * 100) / 100, Math.round(choi[3] * 100) / 100], [273.76, 41.3], 'lettering at 1.18');
  assert.equal(Math.round(choi[0] + choi[2] / 2), Math.round(btn[0] + btn[2] / 2), 'lettering centred');
  assert.deepEqual([shine[1] - btn[1], shine[3]], [8, 117], 'shine 7 px below the frame');
  assert.equal(await page.getAttribute('#btnPlay', 'aria-label'), 'Chơi ngay');
  assert.deepEqual([await css('.welcome', 'background-color'), await css('.welcome', 'color'), await css('#who', 'color')],
    ['rgb(231, 218, 180)', 'rgb(91, 61, 33)', 'rgb(31, 86, 128)']);
  assert.equal(await css('#btnOut', 'background-color'), 'rgb(122, 43, 29)');
  // The lettering grows over a transition, which a busy renderer may still be in after any fixed
  // wait: wait for the grown lettering itself.
  const letters = (pattern, what) => page.waitForFunction(
    (p) => new RegExp(p).test(getComputedStyle(document.querySelector('#btnPlay .choi')).transform),
    pattern, { polling: 10, timeout: 5000 }).catch(() => assert.fail(`lettering ${what}`));
  const lettersGrown = (when) => letters('^matrix\\(1\\.26, 0, 0, 1\\.26', `not grown ${when}`);
  await page.hover('#btnPlay');
  await lettersGrown('on hover');
  await page.mouse.move(10, 10);
  await letters('^matrix\\(1\\.18, 0, 0, 1\\.18', 'still grown once the pointer left');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  assert.equal(await host.focused(), 'btnPlay');
  assert.equal(await css('#btnPlay', 'outline-color'), 'rgb(255, 222, 0)');
  await lettersGrown('on focus');
  await noScroll('play view');
  await page.screenshot({ path: path.join(shots, 'play.png') });

  // An error state: unreachable server, long texts, a two-line play error.
  await page.clock.runFor(20000);
  await host.reply((await host.waitCall('status', 3)).n, { error: 'x', server: longName });
  await page.click('#btnPlay');
  await host.reply((await host.waitCall('play')).n, { error: 'Không chạy được ruffle.exe.\nHãy cài lại Quellmar rồi thử lại.' });
  const pillNow = await box('#pill');
  assert.equal(pillNow[3], pill[3], 'the pill keeps to one line');
  assert.ok(await page.evaluate(() => pillText.scrollWidth > pillText.clientWidth), 'ellipsis');
  assert.ok(pillNow[0] + pillNow[2] <= 540.5, 'pill ends inside the foot');
  assert.equal(await css('#pillDot', 'background-color'), 'rgb(208, 48, 27)');
  await noScroll('error state');
  await page.screenshot({ path: path.join(shots, 'error.png') });

  // A busy play button is greyed and darkened, not faded.
  await page.click('#btnPlay');
  assert.deepEqual([await css('#btnPlay', 'opacity'), await css('#btnPlay', 'filter'), await css('#btnPlay', 'cursor')],
    ['1', 'grayscale(0.5) brightness(0.7)', 'wait']);
  await host.close();
});

// WCAG contrast of an element's own text and background colours, and the background's opacity.
function contrastIn(el) {
  const rgba = (c) => { const v = c.match(/[\d.]+/g).map(Number); return v.length === 3 ? [...v, 1] : v; };
  const lum = ([r, g, b]) => {
    const f = (c) => { const s = c / 255; return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
  };
  const s = getComputedStyle(el);
  const [fg, bg] = [rgba(s.color), rgba(s.backgroundColor)];
  const [hi, lo] = [lum(fg), lum(bg)].sort((a, b) => b - a);
  return { ratio: (hi + 0.05) / (lo + 0.05), bgAlpha: bg[3] };
}

test('the quality list is drawn by the page: no native box, a drawn arrow, readable text in the box and its options', async () => {
  const host = await openPage({ init: { server: SERVER, username: 'minh' } });
  const { page } = host;
  await logIn(host);
  const got = await page.$eval('#q', (q) => {
    const s = getComputedStyle(q);
    return { appearance: [s.appearance, s.webkitAppearance], image: s.backgroundImage,
      padRight: parseFloat(s.paddingRight) };
  });
  assert.deepEqual(got.appearance, ['none', 'none']);
  assert.equal((got.image.match(/linear-gradient\(/g) || []).length, 2, got.image);
  assert.doesNotMatch(got.image, /url\(/, 'no picture, whatever the policy allows');
  const options = await page.locator('#q option').count();
  assert.equal(options, 3);
  const colours = [['list', await page.$eval('#q', contrastIn)]];
  for (let i = 1; i <= options; i++) {
    colours.push([`option ${i}`, await page.$eval(`#q option:nth-child(${i})`, contrastIn)]);
  }
  for (const [what, c] of colours) {
    assert.ok(c.ratio >= 4.5, `${what}: contrast ${c.ratio.toFixed(2)}`);
    assert.equal(c.bgAlpha, 1, `${what}: an opaque background, not the toolkit's white`);
  }

  // The arrow: pixels of its colour only in the right padding, wider at the top than at the bottom.
  const shot = (await page.locator('#q').screenshot()).toString('base64');
  const viewer = await host.context.newPage();
  const arrow = await viewer.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const cv = document.createElement('canvas');
    [cv.width, cv.height] = [img.width, img.height];
    const cx = cv.getContext('2d');
    cx.drawImage(img, 0, 0);
    const px = cx.getImageData(0, 0, img.width, img.height).data;
    const rows = new Map();
    let left = img.width;
    for (let y = 0; y < img.height; y++) {
      for (let x = 0; x < img.width; x++) {
        const i = (y * img.width + x) * 4;
        if (Math.abs(px[i] - 234) + Math.abs(px[i + 1] - 207) + Math.abs(px[i + 2] - 114) > 40) continue;
        rows.set(y, (rows.get(y) || 0) + 1);
        left = Math.min(left, x);
      }
    }
    const ys = [...rows.keys()].sort((a, b) => a - b);
    return { width: img.width, left, count: [...rows.values()].reduce((a, b) => a + b, 0),
      top: rows.get(ys[0]), bottom: rows.get(ys[ys.length - 1]) };
  }, shot);
  assert.ok(arrow.count >= 10, `arrow pixels: ${arrow.count}`);
  assert.ok(arrow.left >= arrow.width - got.padRight, `arrow from x ${arrow.left} of ${arrow.width}`);
  assert.ok(arrow.top > arrow.bottom, `arrow rows: ${arrow.top} at the top, ${arrow.bottom} at the bottom`);
  await viewer.close();
  await host.close();
});
