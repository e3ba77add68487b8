// Packs the core's WebAssembly for the page: gzip at fflate's level 9 (the
// fflate of web/package-lock.json, so that any build of one source packs
// the same bytes), its time left 0, written as base64 for a data block of
// the page, where core.js unpacks it with the same fflate.
//   NODE_PATH=packages/node_modules node pack_core.cjs bsqview_core.wasm OUT
'use strict';

const fs = require('node:fs');
const {gzipSync} = require('fflate');

const [input, output] = process.argv.slice(2);
const packed = gzipSync(fs.readFileSync(input), {level: 9, mtime: 0});
fs.writeFileSync(`${output}.part`, Buffer.from(packed).toString('base64'));
fs.renameSync(`${output}.part`, output);
