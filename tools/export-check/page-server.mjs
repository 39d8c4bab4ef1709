// Runs one page of this folder in headless Chromium and returns the page's
// text (its DOM once the page is done). The page is served from 127.0.0.1
// with what it may read and nothing else: this folder's pages, three.js and
// the MaterialX package from node_modules, and the folders the caller names.
//
//   runPage({ page, query, roots, list })
//     page   a file of this folder (look.html, mtlx.html)
//     query  the page's query string ("?source=mtlx")
//     roots  { '/prefix/': absolute folder } served as they stand
//     list   an object served as /list.json
//     fsRoots absolute folders served under /fs/ by their absolute path, so
//            that a document's relative paths (../../textures/x.png)
//            resolve as on disk; nothing outside them is served
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(here, 'node_modules');
const types = {
  '.html': 'text/html', '.mjs': 'text/javascript', '.js': 'text/javascript', '.json': 'application/json',
  '.wasm': 'application/wasm', '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg',
};
const PAGES = new Set(['/look.html', '/look-page.mjs', '/mtlx.html', '/mtlx-page.mjs', '/mtlx-three.mjs']);

// The MaterialX package imports its own package.json as a module, which a
// bundler turns into JavaScript; the page's import map points that import
// here, at the same object as a module.
function packageModule() {
  const pkg = JSON.parse(fs.readFileSync(path.join(modules, '@needle-tools', 'materialx', 'package.json'), 'utf8'));
  return `export default ${JSON.stringify({ name: pkg.name, version: pkg.version })};\n`;
}

function inside(file, root) {
  return file === root || file.startsWith(root.endsWith(path.sep) ? root : root + path.sep);
}

export function runPage({ page, query = '', roots = {}, list = null, fsRoots = [] }) {
  const served = {
    ...roots,
    '/three/': path.join(modules, 'three'),
    '/materialx/': path.join(modules, '@needle-tools', 'materialx'),
  };
  const fsAllowed = fsRoots.map((r) => fs.realpathSync(path.resolve(r)));
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = null;
    let body = null;
    if (PAGES.has(url)) file = path.join(here, url);
    else if (url === '/materialx-package.mjs') body = packageModule();
    else if (url === '/list.json' && list) body = JSON.stringify(list);
    else if (url.startsWith('/fs/')) {
      const candidate = path.resolve('/', url.slice('/fs/'.length));
      let real = null;
      try { real = fs.realpathSync(candidate); } catch { real = null; }
      if (real && fsAllowed.some((root) => inside(real, root))) file = real;
    } else {
      for (const [prefix, root] of Object.entries(served))
        if (url.startsWith(prefix)) {
          const candidate = path.resolve(root, url.slice(prefix.length));
          if (candidate.startsWith(root + path.sep)) file = candidate;
        }
    }
    if (body !== null) {
      res.writeHead(200, { 'Content-Type': types[path.extname(url)] || 'text/javascript' });
      res.end(body);
      return;
    }
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file).toLowerCase()] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      // A profile of its own, and none of the browser's own network traffic.
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'look-chromium-'));
      const args = ['--headless', '--disable-gpu-sandbox', '--virtual-time-budget=600000', '--run-all-compositor-stages-before-draw',
        '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-quic', `--user-data-dir=${profile}`, '--dump-dom', `http://127.0.0.1:${port}/${page}${query}`];
      if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
      const chromium = spawn(process.env.CHROMIUM || 'chromium', args, { stdio: ['ignore', 'pipe', 'ignore'] });
      const chunks = [];
      chromium.stdout.on('data', (c) => chunks.push(c));
      const timer = setTimeout(() => chromium.kill(), 900000);
      const finish = () => {
        clearTimeout(timer);
        server.close();
        fs.rmSync(profile, { recursive: true, force: true });
        resolve(Buffer.concat(chunks).toString('utf8'));
      };
      chromium.on('close', finish);
      chromium.on('error', finish);
    });
  });
}

// The page's state line: "done ..." when it finished, else what failed.
export function pageState(text) {
  const state = /<p id="state">([^<]*)</.exec(text);
  return state ? state[1] : 'no page';
}
