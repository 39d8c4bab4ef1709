// A MaterialX document through the MaterialX package's three.js loader, in
// the browser: the document's materials made into three.js materials the
// way the package makes them (its own shader generation), their images
// loaded beside the document, and what the loader made checked against
// what the document says.
import * as THREE from 'three';
import { Experimental_API, MaterialXMaterial } from '@needle-tools/materialx';

// The package's WebAssembly build and its libraries, from node_modules as
// the page serves it (the package would fetch them from its makers' site).
globalThis.NEEDLE_MATERIALX_LOCATION = '/materialx/bin/';

// What the loader says while it works: it reports its failures on the
// console and hands back a stand-in material.
const said = [];
for (const level of ['error', 'warn']) {
  const original = console[level].bind(console);
  console[level] = (...args) => {
    said.push(args.map((a) => (a && a.message) || String(a)).join(' ').split('\n')[0].slice(0, 300));
    original(...args);
  };
}

export async function readDocument(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const text = await response.text();
  const xml = new DOMParser().parseFromString(text, 'application/xml');
  if (xml.querySelector('parsererror')) throw new Error(`${url}: not XML`);
  return { url, text, xml };
}

// The one thing the loader says that is no fault: on a page served from
// 127.0.0.1 it tells, once a page, that it gives no uniform to the
// material's closure inputs that nothing drives (backsurfaceshader,
// displacementshader), which are shader inputs, not values.
const NOTICE = /^MaterialX: Unsupported uniform '[^']*': (surfaceshader|displacementshader|volumeshader)$/;

const elements = (xml) => [...xml.documentElement.children];

// The document's materials: [{ name, surface }] with the surface shader's
// category (standard_surface, open_pbr_surface).
export function materialsOf(doc) {
  const byName = new Map(elements(doc.xml).map((e) => [e.getAttribute('name'), e]));
  return elements(doc.xml).filter((e) => e.tagName === 'surfacematerial').map((m) => {
    const input = [...m.children].find((i) => i.getAttribute('name') === 'surfaceshader');
    const surface = input && byName.get(input.getAttribute('nodename'));
    return { name: m.getAttribute('name'), surface: surface ? surface.tagName : null };
  });
}

// The nodes a material reads: its surface shader and everything upstream.
function nodesOf(doc, materialName) {
  const byName = new Map(elements(doc.xml).map((e) => [e.getAttribute('name'), e]));
  const seen = new Map();
  const visit = (node) => {
    if (!node || seen.has(node.getAttribute('name'))) return;
    seen.set(node.getAttribute('name'), node);
    for (const input of node.children) visit(byName.get(input.getAttribute('nodename')));
  };
  visit(byName.get(materialName));
  return [...seen.values()].filter((n) => n.tagName !== 'surfacematerial');
}

const textureLoader = new THREE.TextureLoader();

// Makes one material of the document through the package's loader.
// Returns { material, problems, textures } where textures settles once
// every image the loader asked for has loaded (or failed, as a problem).
// The loader's colour is premultiplied by the surface's opacity (as
// MaterialX's generated shader writes it) but it leaves three.js blending it
// as straight alpha, which counts the opacity twice; its parameters take
// the blending three.js needs.
const PARAMETERS = { premultipliedAlpha: true };

export async function makeMaterial(doc, name) {
  const problems = [];
  // The loader keeps the images it loaded under the document's key: a
  // second material of the document asks only for images the first did
  // not.
  const asked = (doc.asked ||= []);
  const start = said.length;
  const material = await Experimental_API.createMaterialXMaterial(doc.text, name, {
    // Images are kept per document: the same relative path in two
    // documents names two files.
    cacheKey: doc.url,
    getTexture: (url) => {
      // The loader asks for "/" + the file name as the document gives it.
      const file = url.replace(/^\//, '');
      const promise = textureLoader.loadAsync(new URL(file, new URL(doc.url, location.href)).href)
        .catch(() => { problems.push(`image ${file} does not load`); return null; });
      asked.push({ file, promise });
      return promise;
    },
  }, { parameters: { ...PARAMETERS } }, {});
  if (!(material instanceof MaterialXMaterial)) problems.push(`the loader made no MaterialX material (${material.name})`);
  const textures = Promise.all(asked.map((a) => a.promise)).then(() => new Promise((r) => setTimeout(r, 0)));
  await textures;
  for (const text of said.slice(start))
    if (!NOTICE.test(text)) problems.push(`the loader said: ${text}`);
  said.length = start;
  return { material, problems, asked, textures };
}

function parsed(type, text) {
  if (['float', 'integer'].includes(type)) return [Number(text)];
  if (type === 'boolean') return [text === 'true'];
  if (/^(color|vector)[234]$/.test(type)) return text.split(',').map(Number);
  return null;
}

// Every value the document gives the material's nodes must reach the
// shader the loader made: as the value of the uniform of the same input,
// and every image as the file the loader was asked for.
export function checkParameters(doc, name, made) {
  const problems = [];
  const { material, asked } = made;
  if (!(material instanceof MaterialXMaterial)) return problems;
  const variables = new Map();
  for (const stage of ['vertex', 'pixel']) {
    const blocks = material._shader.getStage(stage).getUniformBlocks();
    for (const [block, uniforms] of Object.entries(blocks)) {
      if (block === 'LightData') continue;
      for (let i = 0; i < uniforms.size(); ++i) {
        const v = uniforms.get(i);
        variables.set(v.getPath(), { uniform: v.getVariable(), type: v.getType().getName(), value: v.getValue()?.getData() });
      }
    }
  }
  let checked = 0;
  for (const node of nodesOf(doc, name)) {
    for (const input of node.children) {
      if (input.tagName !== 'input' || !input.hasAttribute('value')) continue;
      const path = `${node.getAttribute('name')}/${input.getAttribute('name')}`;
      const type = input.getAttribute('type');
      const text = input.getAttribute('value');
      const variable = variables.get(path);
      if (!variable) {
        problems.push(`${name}: ${path} (${type} ${text}) is no uniform of the shader`);
        continue;
      }
      ++checked;
      if (type === 'filename') {
        if (variable.value !== text) problems.push(`${name}: ${path} is "${variable.value}", the document says "${text}"`);
        const texture = material.uniforms[variable.uniform]?.value;
        if (!asked.some((a) => a.file === text)) problems.push(`${name}: ${path}: the loader did not ask for ${text}`);
        else if (!texture || !texture.isTexture || !texture.image || texture.image.width <= 1) problems.push(`${name}: ${path}: no image in the uniform`);
        continue;
      }
      const want = parsed(type, text);
      let got = material.uniforms[variable.uniform]?.value;
      if (want === null) continue;
      if (!Array.isArray(got)) got = [got];
      const same = got.length === want.length && want.every((w, k) =>
        typeof w === 'boolean' ? got[k] === w : Math.abs(got[k] - w) <= 1e-6 * Math.max(1, Math.abs(w)));
      if (!same) problems.push(`${name}: ${path} is ${JSON.stringify(got)}, the document says ${text}`);
    }
  }
  if (checked === 0) problems.push(`${name}: no value of the document reached the shader`);
  return problems;
}

// The host's v runs up, as MaterialX reads it and as three.js's image
// loader lays images out; the glTF spheres carry it flipped for glTF.
export function withHostUv(geometry) {
  const copy = geometry.clone();
  const uv = copy.getAttribute('uv');
  if (uv) {
    for (let i = 0; i < uv.count; ++i) uv.setY(i, 1 - uv.getY(i));
    uv.needsUpdate = true;
  }
  return copy;
}
