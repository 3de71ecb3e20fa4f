// The development game server as a child process on a free port, for one test.
'use strict';

const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');

const program = process.env.QLM_GAME_SERVER ||
  path.resolve(__dirname, '../../build/native/tools/game_server/quellmar-game-server');

// Starts it with the given options; resolves to { base, stop() } once it listens.
function startServer(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, ['--port', '0', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
    child.on('error', reject);
    const lines = readline.createInterface({ input: child.stdout });
    lines.once('line', (line) => {
      const m = /^listening on (127\.0\.0\.1:\d+)$/.exec(line);
      if (!m) return reject(new Error(`the server said: ${line}`));
      resolve({
        base: `http://${m[1]}`,
        stop: () => new Promise((done) => {
          child.once('exit', done);
          child.kill();
        }),
      });
    });
    child.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
}

module.exports = { startServer };
