// The look comparison's browser side: serves an export folder, the probe
// and camera the host wrote, and three.js on 127.0.0.1, has headless
// Chromium render look.html, and writes the page's text to OUT.
//
//   node look.mjs EXPORT_DIR LOOK_DIR OUT [gltf|mtlx]
//
// gltf (the default) renders materials.gltf with three.js's glTF loader;
// mtlx renders each MaterialX document's standard_surface material through
// the MaterialX package's three.js loader, on the same spheres.
import fs from 'node:fs';
import path from 'node:path';
import { runPage, pageState } from './page-server.mjs';

const [exportDir, lookDir, outFile, source = 'gltf'] = process.argv.slice(2);
if (!outFile || !['gltf', 'mtlx'].includes(source)) {
  console.error('usage: node look.mjs EXPORT_DIR LOOK_DIR OUT [gltf|mtlx]');
  process.exit(2);
}
const documents = source === 'mtlx'
  ? fs.readdirSync(exportDir).filter((n) => n.endsWith('.mtlx')).sort().map((n) => `/export/${encodeURIComponent(n)}`)
  : [];
const query = source === 'mtlx' ? '?source=mtlx' + (process.env.LOOK_QUERY || '') : (process.env.LOOK_QUERY || '');
const text = await runPage({
  page: 'look.html',
  query,
  roots: { '/export/': path.resolve(exportDir), '/look/': path.resolve(lookDir) },
  list: { documents },
});
fs.writeFileSync(outFile, text);
const state = pageState(text);
console.log(`look: ${state}`);
for (const m of text.matchAll(/<li class="problem">([^<]*)<\/li>/g)) console.log(`  ${m[1]}`);
process.exit(state.startsWith('done') ? 0 : 1);
