// The look comparison's browser side: serves an export folder, the probe
// and camera the host wrote, and three.js on 127.0.0.1, has headless
// Chromium render look.html, and writes the page's text to OUT.
//
//   node look.mjs EXPORT_DIR LOOK_DIR OUT
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [exportDir, lookDir, outFile] = process.argv.slice(2);
if (!outFile) {
  console.error('usage: node look.mjs EXPORT_DIR LOOK_DIR OUT');
  process.exit(2);
}
const roots = {
  '/export/': path.resolve(exportDir),
  '/look/': path.resolve(lookDir),
  '/three/': path.join(here, 'node_modules', 'three'),
};
const types = { '.html': 'text/html', '.mjs': 'text/javascript', '.js': 'text/javascript', '.json': 'application/json' };

const server = http.createServer((req, res) => {
  const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  let file = null;
  if (url === '/look.html' || url === '/look-page.mjs') file = path.join(here, url);
  for (const [prefix, root] of Object.entries(roots))
    if (url.startsWith(prefix)) {
      const candidate = path.resolve(root, url.slice(prefix.length));
      if (candidate.startsWith(root + path.sep)) file = candidate;
    }
  if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
server.listen(0, '127.0.0.1', () => {
  const { port } = server.address();
  // A profile of its own, and none of the browser's own network traffic.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'look-chromium-'));
  const args = ['--headless', '--disable-gpu-sandbox', '--virtual-time-budget=600000', '--run-all-compositor-stages-before-draw',
    '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic', `--user-data-dir=${profile}`, '--dump-dom', `http://127.0.0.1:${port}/look.html${process.env.LOOK_QUERY || ""}`];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const chromium = spawn(process.env.CHROMIUM || 'chromium', args, { stdio: ['ignore', 'pipe', 'ignore'] });
  const chunks = [];
  chromium.stdout.on('data', (c) => chunks.push(c));
  const timer = setTimeout(() => chromium.kill(), 900000);
  chromium.on('close', () => {
    clearTimeout(timer);
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    const text = Buffer.concat(chunks).toString('utf8');
    fs.writeFileSync(outFile, text);
    const state = /<p id="state">([^<]*)</.exec(text);
    console.log(`look: ${state ? state[1] : 'no page'}`);
    process.exit(state && state[1].startsWith('done') ? 0 : 1);
  });
});
