// Loads every MaterialX document under the PATHs through three.js's
// MaterialX loader (the MaterialX package's, in headless Chromium): each
// material must load without a word from the loader, with every value and
// image of the document in the shader it made. (Its shaders compile where
// they are drawn, seconds each on the software rasteriser: the look
// comparison draws a set of them.)
//
//   node check-mtlx-three.mjs [--refuse] [--shard K/N] PATH...
//
// Prints one line per problem, then "D documents, M materials, P problems";
// exits 1 when there is a problem or the page did not finish. With --refuse
// every document must have a problem (the broken documents).
import fs from 'node:fs';
import path from 'node:path';
import { runPage, pageState } from './page-server.mjs';

const args = process.argv.slice(2);
let refuse = false;
let shard = null;
const paths = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--refuse') refuse = true;
  else if (args[i] === '--shard') shard = args[++i];
  else paths.push(args[i]);
}
if (paths.length === 0 || (shard && !/^\d+\/[1-9]\d*$/.test(shard))) {
  console.error('usage: node check-mtlx-three.mjs [--refuse] [--shard K/N] PATH...');
  process.exit(2);
}

function documentsUnder(p, out) {
  if (fs.statSync(p).isDirectory()) {
    for (const name of fs.readdirSync(p).sort()) documentsUnder(path.join(p, name), out);
  } else if (/\.mtlx$/i.test(p)) {
    out.push(fs.realpathSync(p));
  }
  return out;
}
let files = [];
for (const p of paths) documentsUnder(p, files);
if (shard) {
  const [k, n] = shard.split('/').map(Number);
  files = files.filter((_, i) => i % n === k);
}
// Served by their own paths, so that the images a document names relative
// to itself (linked images outside the export folder too) resolve as on
// disk; only the PATHs' folders and the folders of linked images are served.
const roots = new Set(paths.map((p) => fs.realpathSync(fs.statSync(p).isDirectory() ? p : path.dirname(p))));
for (const file of files) {
  for (const m of fs.readFileSync(file, 'utf8').matchAll(/type="filename" value="([^"]*)"/g)) {
    const image = path.resolve(path.dirname(file), m[1].replace(/&amp;/g, '&').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&lt;/g, '<').replace(/&gt;/g, '>'));
    if (fs.existsSync(image)) roots.add(path.dirname(fs.realpathSync(image)));
  }
}
const documents = files.map((f) => ({
  url: '/fs' + f.split(path.sep).map(encodeURIComponent).join('/'),
  label: path.relative(process.cwd(), f),
}));
const text = await runPage({ page: 'mtlx.html', list: { documents }, fsRoots: [...roots] });
const state = pageState(text);
const problems = [...text.matchAll(/<li class="problem">([^<]*)<\/li>/g)].map((m) =>
  m[1].replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&'));
for (const p of problems) console.log(p);
console.log(state.startsWith('done') ? state.slice(5) : `the page did not finish: ${state}`);
if (!state.startsWith('done')) process.exit(1);
if (refuse) {
  const accepted = documents.filter((d) => !problems.some((p) => p.startsWith(`${d.label}: `)));
  for (const d of accepted) console.log(`${d.label}: accepted, but it must be refused`);
  process.exit(accepted.length === 0 ? 0 : 1);
}
process.exit(problems.length === 0 ? 0 : 1);
