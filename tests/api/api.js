// The API document and what a game server's answers must be to match it: the JSON Schemas of
// docs/openapi.yaml by Ajv (JSON Schema 2020-12, the dialect of OpenAPI 3.1), and the document's
// own limits: the deadline, the body limit, no redirects, the status codes it lists.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const YAML = require('yaml');
const Ajv2020 = require('ajv/dist/2020');

const root = path.resolve(__dirname, '../..');
const doc = YAML.parse(fs.readFileSync(path.join(root, 'docs/openapi.yaml'), 'utf8'));
const base = 'https://quellmar.invalid/openapi.yaml';

const ajv = new Ajv2020({ allErrors: true, strict: true });
ajv.addFormat('int64', { type: 'number', validate: Number.isInteger });
// The document's members outside its schemas are no schema keywords; refs point into it by
// JSON pointer.
for (const k of ['openapi', 'info', 'security', 'servers', 'tags', 'paths', 'components'])
  ajv.addKeyword(k);
ajv.addSchema({ ...doc, $id: base });

function pointer(...parts) {
  return parts.map((p) => String(p).replace(/~/g, '~0').replace(/\//g, '~1')).join('/');
}

// The operation of a path and method, with the deadline and body limit the launcher keeps.
function operation(route, method) {
  const op = doc.paths[route] && doc.paths[route][method];
  if (!op) throw new Error(`no ${method} ${route} in the document`);
  return { route, method, op, deadline: op['x-deadline-ms'] || 12000, limit: op['x-body-limit'] };
}

// One exchange as the launcher makes it: no redirects, one deadline for all of it.
function exchange(url, { method = 'GET', body, deadline }) {
  return new Promise((resolve) => {
    const started = Date.now();
    const chunks = [];
    const req = http.request(url, { method, agent: false, headers: body ? { 'Content-Type': 'application/json; charset=utf-8' } : {} }, (res) => {
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => finish({ status: res.statusCode, body: Buffer.concat(chunks) }));
      res.on('error', (e) => finish({ error: e.message }));
    });
    const timer = setTimeout(() => {
      finish({ error: `no complete answer within ${deadline} ms` });
      req.destroy();
    }, deadline);
    let done = false;
    function finish(r) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      resolve({ ...r, ms: Date.now() - started });
    }
    req.on('error', (e) => finish({ error: `no answer: ${e.message}` }));
    if (body) req.write(body);
    req.end();
  });
}

// Every way the answer fails the document, as sentences; none for a good answer.
function faults(o, answer) {
  if (answer.error) return [answer.error];
  const out = [];
  if (o.limit && answer.body.length > o.limit)
    out.push(`body of ${answer.body.length} bytes is longer than the ${o.limit} the launcher reads`);
  if (answer.status >= 300 && answer.status < 400)
    out.push(`HTTP ${answer.status} is a redirect, which the launcher does not follow`);
  const code = String(answer.status);
  const key = o.op.responses[code] ? code : o.op.responses.default ? 'default' : null;
  if (!key) {
    out.push(`HTTP ${answer.status} is not an answer the launcher takes from ${o.route}`);
    return out;
  }
  const response = o.op.responses[key];
  const starts = response['x-starts-with'];
  if (starts && !starts.some((s) => answer.body.subarray(0, s.length).toString('latin1') === s))
    out.push(`body does not start with ${starts.join(', ')}`);
  const json = response.content && response.content['application/json'];
  if (!json) return out;
  let value;
  try {
    value = JSON.parse(answer.body.toString('utf8'));
  } catch (e) {
    out.push(`body is not JSON: ${e.message}`);
    return out;
  }
  const validate = ajv.getSchema(
    `${base}#/${pointer('paths', o.route, o.method, 'responses', key, 'content', 'application/json', 'schema')}`);
  if (!validate(value))
    for (const e of validate.errors) out.push(`${e.instancePath || '(document)'} ${e.message}`);
  return out;
}

module.exports = { doc, operation, exchange, faults };
