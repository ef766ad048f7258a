// Loads a .glb with three.js's GLTFLoader, as a game or a web viewer does,
// and prints what it found: every mesh with its vertices and triangles, its
// material's maps and alpha test, and how many instances it draws. Exits 1
// when the loader reports an error. The lighter levels of detail that
// MSFT_lod names are listed in `levels`, each with its meshes. With
// --bounds, every mesh also has the box of its points in the scene, its
// nodes' transforms applied: [min, max].
//
//   node three_load.mjs tree.glb [--bounds]

import { readFile } from 'node:fs/promises';

// Node has no DOM: pictures are "decoded" to their size only, which is all
// the loader needs to build its textures.
globalThis.self = globalThis;
globalThis.createImageBitmap = async (blob) => ({ width: 1, height: 1, close() {} });
if (!globalThis.navigator) globalThis.navigator = { userAgent: 'node' };

const { GLTFLoader } = await import('three/examples/jsm/loaders/GLTFLoader.js');
const { MeshoptDecoder } = await import('three/examples/jsm/libs/meshopt_decoder.module.js');
const { Box3 } = await import('three');

const args = process.argv.slice(2);
const withBounds = args.includes('--bounds');
const path = args.find((a) => a !== '--bounds');
const bytes = await readFile(path);
const data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
const loader = new GLTFLoader();
loader.setMeshoptDecoder(MeshoptDecoder);
loader.parse(data, '', (gltf) => {
  const meshes = [];
  gltf.scene.updateMatrixWorld(true);
  gltf.scene.traverse((o) => {
    if (!o.isMesh) return;
    const g = o.geometry;
    const m = o.material;
    meshes.push({
      name: o.name,
      vertices: g.attributes.position.count,
      triangles: (g.index ? g.index.count : g.attributes.position.count) / 3,
      uv: !!g.attributes.uv,
      // Every attribute by three.js's own name ("color", and the custom
      // ones lower-cased: "_pivot", "_parent_pivot").
      attributes: Object.keys(g.attributes).sort(),
      map: !!m.map,
      normalMap: !!m.normalMap,
      alphaTest: m.alphaTest,
      side: m.side,
      // An instanced mesh (EXT_mesh_gpu_instancing) draws this many copies.
      instances: o.isInstancedMesh ? o.count : 1,
    });
    if (withBounds) {
      const box = new Box3().setFromObject(o, true);
      meshes[meshes.length - 1].bounds = [box.min.toArray(), box.max.toArray()];
    }
  });
  // The lighter levels of detail that MSFT_lod names are in no scene: each
  // is loaded as its own node, as a reader that switches levels does.
  const levels = [];
  const nodes = gltf.parser.json.nodes ?? [];
  const lighter = nodes.flatMap((n) => n.extensions?.MSFT_lod?.ids ?? []);
  Promise.all(lighter.map((id) => gltf.parser.getDependency('node', id))).then((objects) => {
    objects.forEach((object, i) => {
      const found = [];
      object.traverse((o) => {
        if (!o.isMesh) return;
        const g = o.geometry;
        found.push({ name: o.name, vertices: g.attributes.position.count,
                     triangles: (g.index ? g.index.count : g.attributes.position.count) / 3,
                     map: !!o.material.map, alphaTest: o.material.alphaTest });
      });
      levels.push({ name: nodes[lighter[i]].name, meshes: found });
    });
    console.log(JSON.stringify({ scene: gltf.scene.name, root: gltf.scene.children.map((c) => c.name), meshes, levels }));
  }, (e) => {
    console.error(String(e && e.stack || e));
    process.exit(1);
  });
}, (e) => {
  console.error(String(e && e.stack || e));
  process.exit(1);
});
