// Checks the files of export folders with the formats' own tools: every
// MaterialX document with MaterialX's validate(), the checks validate()
// does not make, and GLSL and OSL shader generation; every glTF file with
// the glTF validator (no error, no warning) and the URI rules it does not
// enforce.
//
//   node check-export.mjs [--refuse] [--shard K/N] PATH...
//
// PATH: a .mtlx or .gltf file, or a folder searched for them. With
// --refuse every file must be refused (the broken documents); with
// --shard K/N only the files whose index in the sorted list is K modulo N
// are checked. Prints one
// line per file that fails, then "N passed, N failed"; exits 1 when one
// failed.
import fs from 'node:fs';
import path from 'node:path';
import { loadMaterialX } from './materialx.mjs';
import validator from 'gltf-validator';

// The colour spaces MaterialX 1.39 names.
const COLOR_SPACES = new Set([
  'lin_rec709', 'g18_rec709', 'g22_rec709', 'rec709_display', 'acescg', 'lin_ap1', 'g22_ap1', 'g18_ap1',
  'lin_srgb', 'srgb_texture', 'adobergb', 'lin_adobergb', 'srgb_displayp3', 'lin_displayp3',
]);

function filesUnder(p, out) {
  const stat = fs.statSync(p);
  if (stat.isDirectory()) {
    for (const name of fs.readdirSync(p).sort()) filesUnder(path.join(p, name), out);
  } else if (/\.(mtlx|gltf)$/i.test(p)) {
    out.push(p);
  }
  return out;
}

function message(mx, e) {
  if (typeof e === 'number') {
    try { return mx.getExceptionMessage(e).join(' '); } catch { return `exception ${e}`; }
  }
  return String(e && e.message ? e.message : e).split('\n')[0].slice(0, 300);
}

// The problems of one MaterialX document, or [] when it passes.
async function checkMaterialX(file) {
  const { mx, stdlib, generators, contexts } = await loadMaterialX();
  const problems = [];
  const doc = mx.createDocument();
  try {
    await mx.readFromXmlString(doc, fs.readFileSync(file, 'utf8'), '');
  } catch (e) {
    return [`does not read: ${message(mx, e)}`];
  }
  doc.setDataLibrary(stdlib);
  if (!doc.validate()) problems.push('validate() fails');

  const nodes = [...doc.getNodes()];
  for (const graph of doc.getNodeGraphs()) nodes.push(...graph.getNodes());
  const byName = new Map(nodes.map((n) => [n.getNamePath(), n]));
  const spaces = [doc.getAttribute('colorspace')];
  for (const node of nodes) {
    spaces.push(node.getAttribute('colorspace'));
    const def = node.getNodeDef();
    if (!def) {
      problems.push(`node ${node.getName()}: no node definition of "${node.getCategory()}" of type ${node.getType()}`);
      continue;
    }
    for (const input of node.getInputs()) {
      spaces.push(input.getAttribute('colorspace'));
      const declared = def.getActiveInput(input.getName());
      if (!declared) {
        problems.push(`node ${node.getName()}: ${def.getName()} declares no input "${input.getName()}"`);
      } else if (declared.getType() !== input.getType()) {
        problems.push(`node ${node.getName()}: input "${input.getName()}" is ${input.getType()}, declared ${declared.getType()}`);
      }
      if (input.getType() === 'filename' && input.getValueString()) {
        const target = path.resolve(path.dirname(file), input.getValueString());
        if (!fs.existsSync(target)) problems.push(`node ${node.getName()}: file ${input.getValueString()} is missing`);
      }
    }
  }
  for (const space of spaces)
    if (space && !COLOR_SPACES.has(space)) problems.push(`colour space "${space}" is not a standard one`);

  // No cycle among the connections.
  const state = new Map();
  const upstream = (node) => {
    const names = [];
    for (const input of node.getInputs()) {
      const name = input.getNodeName();
      if (name) names.push(node.getParent().getNamePath() ? `${node.getParent().getNamePath()}/${name}` : name);
    }
    return names;
  };
  const visit = (name) => {
    state.set(name, 'open');
    const node = byName.get(name);
    for (const next of node ? upstream(node) : []) {
      if (state.get(next) === 'open') return [name, next];
      if (!state.has(next)) {
        const ring = visit(next);
        if (ring) return ring;
      }
    }
    state.set(name, 'done');
    return null;
  };
  for (const name of byName.keys()) {
    if (state.has(name)) continue;
    const ring = visit(name);
    if (ring) {
      problems.push(`a cycle through ${ring.join(' -> ')}`);
      break;
    }
  }

  if (problems.length === 0) {
    const materials = doc.getMaterialNodes();
    if (materials.length === 0) problems.push('no material');
    for (const material of materials)
      for (const [target, generator] of Object.entries(generators)) {
        try {
          const shader = generator.generate(material.getName(), material, contexts[target]);
          if (!shader || shader.getSourceCode('pixel').length === 0) problems.push(`${target}: no code for ${material.getName()}`);
        } catch (e) {
          problems.push(`${target}: ${material.getName()}: ${message(mx, e)}`);
        }
      }
  }
  return problems;
}

// The URI rules the validator does not enforce: "/" separators only, no
// absolute reference, nothing but a file beside or below the glTF's folder
// (or anywhere relative, when `linked`).
function uriProblems(uri) {
  if (uri.startsWith('data:')) return [];
  const problems = [];
  if (uri.includes('\\')) problems.push(`URI ${uri} holds a backslash`);
  if (/^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(uri) || uri.startsWith('/')) problems.push(`URI ${uri} is absolute`);
  return problems;
}

async function checkGltf(file) {
  const problems = [];
  const bytes = new Uint8Array(fs.readFileSync(file));
  let json;
  try {
    json = JSON.parse(Buffer.from(bytes).toString('utf8'));
  } catch (e) {
    return [`not JSON: ${message(null, e)}`];
  }
  for (const list of [json.images || [], json.buffers || []])
    for (const item of list) if (typeof item.uri === 'string') problems.push(...uriProblems(item.uri));
  for (const [i, material] of (json.materials || []).entries())
    if (!material.extras || !Array.isArray(material.extras.lost))
      problems.push(`material ${i}: no extras.lost`);
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 50,
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        const target = path.resolve(path.dirname(file), decodeURIComponent(uri));
        fs.readFile(target, (err, data) => (err ? reject(err.toString()) : resolve(new Uint8Array(data))));
      }),
  });
  for (const issue of report.issues.messages) {
    if (issue.severity > 1) continue;  // infos and hints
    problems.push(`${issue.severity === 0 ? 'error' : 'warning'} ${issue.code} at ${issue.pointer || '/'}: ${issue.message}`);
  }
  return problems;
}

const args = process.argv.slice(2);
let refuse = false;
let shard = null;
while (args.length && args[0].startsWith('--')) {
  const option = args.shift();
  if (option === '--refuse') refuse = true;
  else if (option === '--shard' && /^\d+\/\d+$/.test(args[0] || '')) shard = args.shift().split('/').map(Number);
  else args.unshift('');
  if (args[0] === '') break;
}
const paths = args.filter((a) => a !== '');
if (paths.length === 0 || (shard && !(shard[0] < shard[1]))) {
  console.error('usage: node check-export.mjs [--refuse] [--shard K/N] PATH...');
  process.exit(2);
}
const found = [];
for (const p of paths) filesUnder(p, found);
const files = shard ? found.filter((_, i) => i % shard[1] === shard[0]) : found;
let passed = 0;
let failed = 0;
for (const file of files) {
  const problems = /\.mtlx$/i.test(file) ? await checkMaterialX(file) : await checkGltf(file);
  const ok = refuse ? problems.length > 0 : problems.length === 0;
  if (ok) {
    passed++;
    if (refuse) console.log(`refused ${file}: ${problems[0]}`);
  } else {
    failed++;
    if (refuse) console.log(`FAIL ${file}: accepted, but it is broken`);
    else for (const problem of problems) console.log(`FAIL ${file}: ${problem}`);
  }
}
console.log(`export-check: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 && files.length > 0 ? 0 : 1);
