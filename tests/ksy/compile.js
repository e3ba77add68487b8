// Compiles a .ksy file with the Kaitai Struct compiler's JavaScript API (the
// npm package has no command-line program), reading it with js-yaml, and
// writes the parser's files into a folder:
//   node compile.js KSY LANGUAGE OUTDIR [VERSION]
// LANGUAGE is javascript, python, ...; VERSION the compiler's, 0.10 (the
// default) or 0.11. The packages are those of package-lock.json beside this
// file: each compiler, and the JavaScript runtime its parsers want, under a
// name of its own.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const yaml = require('js-yaml');

// The npm packages of each compiler version: the compiler, and the runtime
// that its JavaScript parsers load as 'kaitai-struct'.
const versions = {
  '0.10': {compiler: 'kaitai-struct-compiler', runtime: 'kaitai-struct'},
  '0.11': {compiler: 'kaitai-struct-compiler-0.11', runtime: 'kaitai-struct-0.11'},
};

// Up to 0.10 the package is a constructor of the compiler; from 0.11 on it
// is the compiler itself.
function compilerOf(version) {
  const packages = versions[version];
  if (!packages) {
    throw new Error(`no Kaitai Struct compiler ${version}: one of ${Object.keys(versions)}`);
  }
  const loaded = require(packages.compiler);
  return typeof loaded === 'function' ? new loaded() : loaded;
}

async function compile(ksyPath, language, outDir, version = '0.10') {
  const compiler = compilerOf(version);
  const ksy = yaml.load(fs.readFileSync(ksyPath, 'utf8'));
  // The compiler's errors carry their text in toString(), not in message.
  const files = await compiler.compile(language, ksy, null, false).catch((error) => {
    throw new Error(`${ksyPath}: ${error.message || error}`);
  });
  fs.mkdirSync(outDir, {recursive: true});
  for (const [name, text] of Object.entries(files)) {
    fs.writeFileSync(path.join(outDir, name), text);
  }
  return Object.keys(files);
}

module.exports = {
  compile,
  versions
};

if (require.main === module) {
  const [ksyPath, language, outDir, version] = process.argv.slice(2);
  if (!outDir) {
    console.error('usage: node compile.js KSY LANGUAGE OUTDIR [0.10|0.11]');
    process.exit(2);
  }
  compile(ksyPath, language, outDir, version)
      .then(
          (names) => console.log(names.map((name) => path.join(outDir, name)).join('\n')),
          (error) => {
            console.error(error.message);
            process.exit(1);
          });
}
