// Renders every material of /export/materials.gltf on its sphere, moved to
// the origin, as the material ball's camera sees it, lit by /look/studio.hdr,
// into a float target: linear light, no tone curve (the host applies its
// own). Each image goes into <pre id="m-N"> as base64 RGBE pixels, bottom
// row first. With ?source=mtlx the materials are instead the
// standard_surface materials of the MaterialX documents of /list.json, made
// by the MaterialX package's three.js loader, on the same spheres.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { RGBELoader } from 'three/addons/loaders/RGBELoader.js';

const state = document.getElementById('state');
try {
  const camera = await (await fetch('/look/camera.json')).json();
  const size = camera.size;
  const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
  renderer.setSize(size, size);
  renderer.toneMapping = THREE.NoToneMapping;
  let shaderError = null;
  renderer.debug.onShaderError = (gl, program, vs, fs) => {
    shaderError = (gl.getShaderInfoLog(fs) || gl.getShaderInfoLog(vs) || gl.getProgramInfoLog(program) || 'no link').trim().split('\n')[0];
  };
  const target = new THREE.WebGLRenderTarget(size, size, { type: THREE.FloatType, samples: 4 });
  const hdr = await new RGBELoader().loadAsync('/look/studio.hdr');
  hdr.mapping = THREE.EquirectangularReflectionMapping;
  const pmrem = new THREE.PMREMGenerator(renderer);
  const environment = pmrem.fromEquirectangular(hdr).texture;
  const backdrop = await new RGBELoader().loadAsync('/look/backdrop.hdr');
  const gltf = await new GLTFLoader().loadAsync('/export/materials.gltf');
  const view = new THREE.PerspectiveCamera(camera.fovDegrees, 1, 0.1, 100);
  view.position.set(...camera.position);
  view.lookAt(0, 0, 0);
  const meshes = [];
  gltf.scene.traverse((o) => { if (o.isMesh) meshes.push(o); });
  // The diffuse light as the preview gives it: the probe's cosine-weighted
  // light (its spherical harmonics, from the host) in place of three.js's
  // blurred reflection map, whose widest blur is far narrower than a cosine
  // lobe (it darkens whatever faces away from the lights), plus the
  // preview's ambient light, weighted by the normal as the module weighs it.
  const sh = [];
  for (let k = 0; k < 9; ++k) sh.push(new THREE.Vector3(...camera.irradianceSH.slice(3 * k, 3 * k + 3)));
  const ambient = new THREE.Vector3(...camera.ambient);
  const withProbeIrradiance = (material) => {
    if (!material.isMeshStandardMaterial) return;
    material.onBeforeCompile = (shader) => {
      shader.uniforms.probeIrradiance = { value: sh };
      shader.uniforms.probeAmbient = { value: ambient };
      const maps = THREE.ShaderChunk.lights_fragment_maps.replace(
        'iblIrradiance += getIBLIrradiance( geometryNormal );',
        `vec3 worldNormal = inverseTransformDirection( geometryNormal, viewMatrix );
         float lean = abs( 0.5 * ( worldNormal.x + worldNormal.z ) );
         iblIrradiance += envMapIntensity * ( max( shGetIrradianceAt( worldNormal, probeIrradiance ), vec3( 0.0 ) )
                          + PI * probeAmbient * clamp( ( lean - 0.5 ) * 0.5 + 1.0, 0.0, 1.0 ) );`);
      if (maps === THREE.ShaderChunk.lights_fragment_maps) throw new Error('three.js: the irradiance line moved');
      shader.fragmentShader = 'uniform vec3 probeIrradiance[ 9 ];\nuniform vec3 probeAmbient;\n' +
        shader.fragmentShader.replace('#include <lights_fragment_maps>', maps);
    };
    material.customProgramCacheKey = () => 'probe-irradiance';
  };
  const source = new URLSearchParams(location.search).get('source') || 'gltf';
  let balls = meshes.map((mesh) => ({ geometry: mesh.geometry, material: mesh.material }));
  if (source === 'mtlx') balls = await materialXBalls(meshes, sh, ambient);
  else for (const mesh of meshes) withProbeIrradiance(mesh.material);
  const pixels = new Float32Array(size * size * 4);
  const bytes = new Uint8Array(size * size * 4);
  const out = document.getElementById('out');
  for (const [i, { geometry, material }] of balls.entries()) {
    const scene = new THREE.Scene();
    // The MaterialX loader makes its own maps from the probe as it stands.
    scene.environment = source === 'mtlx' ? hdr : environment;
    scene.environmentIntensity = Number(new URLSearchParams(location.search).get('intensity') || 1);
    scene.background = backdrop;
    const ball = new THREE.Mesh(geometry, material);
    scene.add(ball);
    renderer.setRenderTarget(target);
    renderer.render(scene, view);
    if (shaderError) throw new Error(`material ${i}: the shader does not compile: ${shaderError}`);
    renderer.readRenderTargetPixels(target, 0, 0, size, size, pixels);
    for (let p = 0; p < size * size; ++p) {
      const r = pixels[4 * p], g = pixels[4 * p + 1], b = pixels[4 * p + 2];
      const m = Math.max(r, g, b);
      if (!(m > 1e-32)) { bytes[4 * p] = bytes[4 * p + 1] = bytes[4 * p + 2] = bytes[4 * p + 3] = 0; continue; }
      const e = Math.ceil(Math.log2(m * (1 + 1e-7)));
      const f = 256 / Math.pow(2, e);
      bytes[4 * p] = Math.min(255, Math.floor(r * f));
      bytes[4 * p + 1] = Math.min(255, Math.floor(g * f));
      bytes[4 * p + 2] = Math.min(255, Math.floor(b * f));
      bytes[4 * p + 3] = e + 128;
    }
    let text = '';
    for (let k = 0; k < bytes.length; k += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(k, k + 0x8000));
    const pre = document.createElement('pre');
    pre.id = `m-${i}`;
    pre.textContent = btoa(text);
    out.appendChild(pre);
  }
  state.textContent = `done ${balls.length}`;
} catch (e) {
  state.textContent = `failed: ${e && e.message ? e.message : e}`;
}

// The standard_surface material of each MaterialX document, in the order of
// the glTF file's materials (both follow the master shaders), on the glTF
// file's sphere with the host's v. Its diffuse light is the probe's
// cosine-weighted light plus the preview's ambient light, as on the glTF
// side: MaterialX reads it from an irradiance map (latitude-longitude, the
// irradiance over pi), which is made here from the spherical harmonics in
// place of the loader's, a blur of the probe.
async function materialXBalls(meshes, sh, ambient) {
  const { readDocument, materialsOf, makeMaterial, withHostUv } = await import('./mtlx-three.mjs');
  const { documents } = await (await fetch('/list.json')).json();
  if (documents.length !== meshes.length) throw new Error(`${documents.length} MaterialX documents, ${meshes.length} glTF materials`);
  const irradiance = irradianceMap(sh, ambient);
  const balls = [];
  for (const [i, url] of documents.entries()) {
    const doc = await readDocument(url);
    const standard = materialsOf(doc).find((m) => m.surface === 'standard_surface');
    if (!standard) throw new Error(`${url}: no standard_surface material`);
    const made = await makeMaterial(doc, standard.name);
    if (made.problems.length) throw new Error(`${url}: ${made.problems.join('; ')}`);
    const material = made.material;
    const onBeforeRender = material.onBeforeRender;
    material.onBeforeRender = function (...args) {
      onBeforeRender.apply(this, args);
      this.uniforms.u_envIrradiance.value = irradiance;
    };
    // What the loader cannot show: it refracts its environment map, not
    // the scene behind the ball.
    const surface = [...doc.xml.documentElement.children].find((e) => e.tagName === 'standard_surface');
    const transmission = surface && [...surface.children].find((e) => e.getAttribute('name') === 'transmission');
    if (transmission && (transmission.hasAttribute('nodename') || Number(transmission.getAttribute('value')) > 0)) {
      const note = document.createElement('pre');
      note.id = `n-${i}`;
      note.textContent = 'the loader refracts its environment map, not the backdrop';
      document.getElementById('out').appendChild(note);
    }
    balls.push({ geometry: withHostUv(meshes[i].geometry), material });
  }
  return balls;
}

function irradianceMap(sh, ambient) {
  const width = 64, height = 32;
  const data = new Float32Array(width * height * 4);
  const c = [0.886227, 1.023328, 0.858086, 0.247708];
  for (let j = 0; j < height; ++j)
    for (let i = 0; i < width; ++i) {
      // The loader's latitude-longitude layout: bottom row first, up at v = 0.
      const theta = ((j + 0.5) / height) * Math.PI;
      const phi = ((i + 0.5) / width) * 2 * Math.PI - 1.5 * Math.PI;
      const x = Math.sin(theta) * Math.cos(phi), y = Math.cos(theta), z = Math.sin(theta) * Math.sin(phi);
      const basis = [c[0], c[1] * y, c[1] * z, c[1] * x, c[2] * x * y, c[2] * y * z, c[3] * (3 * z * z - 1), c[2] * x * z,
        0.429043 * (x * x - y * y)];
      const lean = Math.abs(0.5 * (x + z));
      const weight = Math.min(1, Math.max(0, (lean - 0.5) * 0.5 + 1));
      for (let k = 0; k < 3; ++k) {
        let e = 0;
        for (let b = 0; b < 9; ++b) e += sh[b].getComponent(k) * basis[b];
        data[4 * (j * width + i) + k] = Math.max(e, 0) / Math.PI + ambient.getComponent(k) * weight;
      }
      data[4 * (j * width + i) + 3] = 1;
    }
  const texture = new THREE.DataTexture(data, width, height, THREE.RGBAFormat, THREE.FloatType);
  texture.magFilter = THREE.LinearFilter;
  texture.wrapS = THREE.RepeatWrapping;
  texture.needsUpdate = true;
  return texture;
}
