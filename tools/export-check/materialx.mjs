// MaterialX's own JavaScript build, loaded in Node: its standard libraries
// (the node definitions) and its shader generators.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const bin = path.join(here, 'node_modules', '@needle-tools', 'materialx', 'bin');

let loaded = null;

// The module, its standard libraries and a generation context per target.
export async function loadMaterialX() {
  if (loaded) return loaded;
  const require = createRequire(import.meta.url);
  globalThis.require = require;
  globalThis.__dirname = bin;
  const factory = require(path.join(bin, 'JsMaterialXGenShader.js'));
  const quiet = () => {};
  const mx = await (factory.default || factory)({
    locateFile: (file) => path.join(bin, file.endsWith('.data') ? file + '.txt' : file),
    print: quiet,
    printErr: quiet,
  });
  const generators = { GLSL: mx.GlslShaderGenerator.create(), OSL: mx.OslShaderGenerator.create() };
  const contexts = {};
  for (const [name, generator] of Object.entries(generators)) contexts[name] = new mx.GenContext(generator);
  const stdlib = mx.loadStandardLibraries(contexts.GLSL);
  for (const context of Object.values(contexts)) context.registerSourceCodeSearchPath?.('/libraries');
  loaded = { mx, stdlib, generators, contexts };
  return loaded;
}
