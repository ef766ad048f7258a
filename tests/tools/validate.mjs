// Checks a .glb with the Khronos glTF-Validator. Prints the counts and every
// message; exits 0 only when there is no error and no warning, 1 otherwise,
// 2 when the file cannot be read.
//
//   node validate.mjs tree.glb

import { readFile } from 'node:fs/promises';
import validator from 'gltf-validator';

const path = process.argv[2];
if (!path) {
  console.error('usage: node validate.mjs FILE.glb');
  process.exit(2);
}

let bytes;
try {
  bytes = new Uint8Array(await readFile(path));
} catch (e) {
  console.error(`cannot read ${path}: ${e.message}`);
  process.exit(2);
}

// The whole file is checked, however many vertices it has.
const report = await validator.validateBytes(bytes, { maxIssues: 0 });
const issues = report.issues;
console.log(`errors ${issues.numErrors} warnings ${issues.numWarnings} ` +
            `infos ${issues.numInfos} hints ${issues.numHints}`);
for (const m of issues.messages) {
  console.log(`${['error', 'warning', 'info', 'hint'][m.severity]} ${m.code} ${m.pointer ?? ''}: ${m.message}`);
}
process.exit(issues.numErrors === 0 && issues.numWarnings === 0 ? 0 : 1);
