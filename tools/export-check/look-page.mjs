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
  for (const mesh of meshes) withProbeIrradiance(mesh.material);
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
