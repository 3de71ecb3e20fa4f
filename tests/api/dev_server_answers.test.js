// Every answer of the development game server against docs/openapi.yaml: its good answers match
// the document, and each mode that answers wrongly on purpose fails it for the reason it was made
// wrong.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, test } = require('node:test');
const { operation, exchange, faults } = require('./api');
const { startServer } = require('./dev_server');

const status = operation('/web/status', 'get');
const login = operation('/api/login', 'post');
const client = operation('/k/{token}/Game/Client.swf', 'get');
const account = ['--account', 'Đức:mật khẩu'];
const goodLogin = JSON.stringify({ username: 'đức', password: 'mật khẩu' });

async function withServer(args, body) {
  const s = await startServer(args);
  try {
    return await body(s.base);
  } finally {
    await s.stop();
  }
}

function askStatus(base) {
  return exchange(`${base}/web/status`, { deadline: status.deadline });
}
function askLogin(base, body = goodLogin) {
  return exchange(`${base}/api/login`, { method: 'POST', body, deadline: login.deadline });
}

// Faults of one answer: none expected (null), or one matching `reason`.
function expectFaults(o, answer, reason) {
  const found = faults(o, answer);
  if (reason === null) assert.deepStrictEqual(found, []);
  else assert.ok(found.some((f) => reason.test(f)), `expected ${reason}, found ${JSON.stringify(found)}`);
}

describe('status answers', { concurrency: true }, () => {
  const cases = [
    ['good', [], null],
    ['maintenance', ['--state', 'maintenance'], null],
    ['status code', ['--status-code', '500'], /^HTTP 500 is not an answer the launcher takes/],
    ['redirect', ['--status-redirect', 'http://127.0.0.1:9/'], /^HTTP 302 is a redirect/],
    ['reset', ['--status-reset'], /^no answer/],
    ['late', ['--status-delay-ms', '13000'], /^no complete answer within 12000 ms/],
    ['trickled past the deadline', ['--status-trickle-ms', '100'], /^no complete answer within 12000 ms/],
    ['oversized', ['--status-pad', '100000'], /^body of 100000 bytes is longer than the 65536/],
    ['HTML body', ['--status-body', '<!doctype html><p>x</p>'], /^body is not JSON/],
    ['players as text', ['--status-body', '{"online":"5"}'], /^\/online must be integer/],
    ['negative players', ['--online', '-3'], /^\/online must be >= 0/],
    ['game port 0', ['--game-port', '0'], /^\/gamePort must be >= 1/],
    ['policy port too big', ['--policy-port', '70000'], /^\/policyPort must be <= 65535/],
    ['asset path without slash', ['--assets-path', 'cdn/'], /^\/assetsPath must match pattern/],
    ['asset path with a space', ['--assets-path', '/c dn/'], /^\/assetsPath must match pattern/],
    ['unknown state', ['--state', 'Online'], /^\/servers\/0\/state must be equal to one of the allowed values/],
  ];
  for (const [name, args, reason] of cases) {
    test(name, () => withServer(args, async (base) => expectFaults(status, await askStatus(base), reason)));
  }
});

describe('login answers', { concurrency: true }, () => {
  const cases = [
    ['good', [], goodLogin, null],
    ['wrong password', [], JSON.stringify({ username: 'Đức', password: 'sai' }), null],
    ['maintenance', ['--state', 'maintenance'], goodLogin, null],
    ['status code on a grant', ['--login-code', '500'], goodLogin, /^\/ok must be equal to constant/],
    ['grant without token', ['--login-body', '{"ok":true,"token":""}'], goodLogin,
      /^\/token must NOT have fewer than 1 characters/],
    ['dot token', ['--login-body', '{"ok":true,"token":".."}'], goodLogin, /^\/token must NOT be valid/],
    ['refusal without a sentence', ['--login-code', '403', '--login-body', '{"ok":false}'], goodLogin,
      /^\(document\) must have required property 'error'/],
    ['not JSON', ['--login-body', 'Bad Gateway'], goodLogin, /^body is not JSON/],
    ['redirect', ['--login-redirect', 'http://127.0.0.1:9/'], goodLogin, /^HTTP 302 is a redirect/],
    ['reset', ['--login-reset'], goodLogin, /^no answer/],
    ['late', ['--login-delay-ms', '13000'], goodLogin, /^no complete answer within 12000 ms/],
    ['oversized', ['--login-pad', '70000'], goodLogin, /^body of 70000 bytes is longer than the 65536/],
  ];
  for (const [name, args, body, reason] of cases) {
    test(name, () => withServer([...account, ...args], async (base) =>
      expectFaults(login, await askLogin(base, body), reason)));
  }
});

describe('game files and pages', { concurrency: true }, () => {
  // The movie at the address the launcher builds from the status answer and the login's token.
  async function movie(base) {
    const s = JSON.parse((await askStatus(base)).body);
    const token = JSON.parse((await askLogin(base)).body).token;
    const dir = s.assetsPath.endsWith('/') ? s.assetsPath : `${s.assetsPath}/`;
    return exchange(`${base}${dir}k/${encodeURIComponent(token)}/Game/Client.swf`, { deadline: 5000 });
  }
  const empty = fs.mkdtempSync(path.join(os.tmpdir(), 'qlm-api-'));
  const notSwf = fs.mkdtempSync(path.join(os.tmpdir(), 'qlm-api-'));
  fs.mkdirSync(path.join(notSwf, 'Game'));
  fs.writeFileSync(path.join(notSwf, 'Game', 'Client.swf'), '<html>404</html>');

  const cases = [
    ['client movie', [], null],
    ['client movie under an asset path without its final slash', ['--assets-path', '/cdn'], null],
    ['missing client movie', ['--files', empty], /^HTTP 404 is not an answer the launcher takes/],
    ['client movie that is no SWF', ['--files', notSwf], /^body does not start with FWS, CWS, ZWS/],
  ];
  for (const [name, args, reason] of cases) {
    test(name, () => withServer([...account, ...args], async (base) =>
      expectFaults(client, await movie(base), reason)));
  }

  test('web pages', () => withServer([], async (base) => {
    for (const [route, url] of [['/', '/'], ['/tai-khoan', '/tai-khoan'], ['/tai-khoan', '/tai-khoan?tab=doi-mat-khau']])
      expectFaults(operation(route, 'get'), await exchange(base + url, { deadline: 5000 }), null);
  }));
});
