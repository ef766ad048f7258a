// Loads a .glb with three.js's GLTFLoader, as a game or a web viewer does,
// and prints what it found: every mesh with its vertices and triangles, its
// material's maps and alpha test. Exits 1 when the loader reports an error.
//
//   node three_load.mjs tree.glb

import { readFile } from 'node:fs/promises';

// Node has no DOM: pictures are "decoded" to their size only, which is all
// the loader needs to build its textures.
globalThis.self = globalThis;
globalThis.createImageBitmap = async (blob) => ({ width: 1, height: 1, close() {} });
if (!globalThis.navigator) globalThis.navigator = { userAgent: 'node' };

const { GLTFLoader } = await import('three/examples/jsm/loaders/GLTFLoader.js');
const { MeshoptDecoder } = await import('three/examples/jsm/libs/meshopt_decoder.module.js');

const path = process.argv[2];
const bytes = await readFile(path);
const data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
const loader = new GLTFLoader();
loader.setMeshoptDecoder(MeshoptDecoder);
loader.parse(data, '', (gltf) => {
  const meshes = [];
  gltf.scene.traverse((o) => {
    if (!o.isMesh) return;
    const g = o.geometry;
    const m = o.material;
    meshes.push({
      name: o.name,
      vertices: g.attributes.position.count,
      triangles: (g.index ? g.index.count : g.attributes.position.count) / 3,
      uv: !!g.attributes.uv,
      map: !!m.map,
      normalMap: !!m.normalMap,
      alphaTest: m.alphaTest,
      side: m.side,
    });
  });
  console.log(JSON.stringify({ scene: gltf.scene.name, root: gltf.scene.children.map((c) => c.name), meshes }));
}, (e) => {
  console.error(String(e && e.stack || e));
  process.exit(1);
});
