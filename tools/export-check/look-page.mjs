// Renders every material of /export/materials.gltf on its sphere, moved to
// the origin, as the material ball's camera sees it, lit by /look/studio.hdr,
// into a float target: linear light, no tone curve (the host applies its
// own). Each image goes into <pre id="m-N"> as base64 RGBE pixels, bottom
// row first.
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
  const pixels = new Float32Array(size * size * 4);
  const bytes = new Uint8Array(size * size * 4);
  const out = document.getElementById('out');
  for (const [i, mesh] of meshes.entries()) {
    const scene = new THREE.Scene();
    scene.environment = environment;
    scene.environmentIntensity = Number(new URLSearchParams(location.search).get('intensity') || 1);
    scene.background = backdrop;
    const ball = new THREE.Mesh(mesh.geometry, mesh.material);
    scene.add(ball);
    renderer.setRenderTarget(target);
    renderer.render(scene, view);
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
  state.textContent = `done ${meshes.length}`;
} catch (e) {
  state.textContent = `failed: ${e && e.message ? e.message : e}`;
}
