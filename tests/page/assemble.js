'use strict';
// Builds the page the way the launcher does: each placeholder replaced, in one pass, by the data
// address of its picture.
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..', '..');
const pictures = {
  BG: ['bg.jpg', 'image/jpeg'],
  LOGO: ['logo.jpg', 'image/jpeg'],
  PLAY: ['play.png', 'image/png'],
  CHOI: ['choi.png', 'image/png'],
  SHINE: ['shine.png', 'image/png'],
  FLOWER: ['flower.png', 'image/png'],
  PAPER: ['paper.png', 'image/png'],
};

function pageSource() {
  return fs.readFileSync(path.join(root, 'assets', 'page.html'), 'utf8');
}

function assembledPage() {
  const addr = {};
  for (const [name, [file, type]] of Object.entries(pictures)) {
    const bytes = fs.readFileSync(path.join(root, 'assets', 'pictures', file));
    addr[name] = `data:${type};base64,${bytes.toString('base64')}`;
  }
  return pageSource().replace(/\{\{(BG|LOGO|PLAY|CHOI|SHINE|FLOWER|PAPER)\}\}/g, (_, name) => addr[name]);
}

module.exports = { root, pictures, pageSource, assembledPage };
