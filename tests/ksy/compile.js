// Compiles a .ksy file with the Kaitai Struct compiler's JavaScript API (the
// npm package has no command-line program), reading it with js-yaml, and
// writes the parser's files into a folder:
//   node compile.js KSY LANGUAGE OUTDIR      (LANGUAGE: javascript, python, ...)
// The packages are those of package-lock.json beside this file.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const yaml = require('js-yaml');
const KaitaiStructCompiler = require('kaitai-struct-compiler');

async function compile(ksyPath, language, outDir) {
  const ksy = yaml.load(fs.readFileSync(ksyPath, 'utf8'));
  const files = await new KaitaiStructCompiler().compile(language, ksy, null, false);
  fs.mkdirSync(outDir, {recursive: true});
  for (const [name, text] of Object.entries(files)) {
    fs.writeFileSync(path.join(outDir, name), text);
  }
  return Object.keys(files);
}

module.exports = {compile};

if (require.main === module) {
  const [ksyPath, language, outDir] = process.argv.slice(2);
  if (!outDir) {
    console.error('usage: node compile.js KSY LANGUAGE OUTDIR');
    process.exit(2);
  }
  compile(ksyPath, language, outDir)
      .then(
          (names) => console.log(names.map((name) => path.join(outDir, name)).join('\n')),
          (error) => {
            console.error(`${ksyPath}: ${error.message || error}`);
            process.exit(1);
          });
}
