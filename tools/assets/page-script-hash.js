#!/usr/bin/env node
// The page allows exactly its own inline script, by hash, so markup that slips in cannot run
// handlers or scripts. After any change to the script, run this to write the new hash into the
// page's Content-Security-Policy (the page tests fail until it matches).
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const file = path.join(__dirname, '..', '..', 'assets', 'page.html');
const page = fs.readFileSync(file, 'utf8');
const m = /<script>([\s\S]*?)<\/script>/.exec(page);
if (!m) throw new Error('no inline script in ' + file);
const hash = crypto.createHash('sha256').update(m[1], 'utf8').digest('base64');
const out = page.replace(/script-src '[^']*'/, `script-src 'sha256-${hash}'`);
if (out !== page) fs.writeFileSync(file, out);
console.log(`sha256-${hash}`);
