// docs/bsq.ksy against bsq2json, for KSY_LANGUAGE javascript or python and
// KSY_COMPILER 0.10 or 0.11: the description compiled with that Kaitai Struct
// compiler, its parser run on the example, the fuzzer's seeds and the files of
// make_ksy_files, and every parameter field's value, every track's start and
// every event's kind and fields held against bsq2json's document of the same
// file. The JavaScript parser runs here on npm's kaitai-struct runtime of the
// compiler's version; the Python parser in ksy_check.py on KSY_PYTHON's
// kaitaistruct. A Python parser wants a runtime of at least its compiler's
// API: where KSY_PYTHON's is older (Debian's python3-kaitaistruct is 0.10,
// 0.11's parsers want 0.11), the test holds that the parser refuses it with
// the compiler's message, and skips the comparison.
//
// Environment: KSY_LANGUAGE, KSY_COMPILER, KSY_PYTHON, KSY_SOURCE (the source
// tree), KSY_BSQ2JSON (the program), KSY_FILES (make_ksy_files's folder).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {compile, versions} = require('./compile.js');

const language = process.env.KSY_LANGUAGE;
const version = process.env.KSY_COMPILER;
const python = process.env.KSY_PYTHON;
const source = process.env.KSY_SOURCE;
const bsq2json = process.env.KSY_BSQ2JSON;
const made = process.env.KSY_FILES;
const ksy = path.join(source, 'docs', 'bsq.ksy');

// Every file the parsers read: the example, the fuzzer's seeds, and the
// builder's files of make_ksy_files.
function inputFiles() {
  const inFolder = (folder) => fs.readdirSync(folder).sort().map((name) => path.join(folder, name));
  return [
    path.join(source, 'examples', 'demo.bsq'), ...inFolder(path.join(source, 'fuzz', 'corpus')),
    ...inFolder(made)
  ];
}

// bsq2json's document of a file, or null when bsq2json refuses it (exit 1,
// a message and no document).
function documentOf(file) {
  const done = childProcess.spawnSync(bsq2json, [file], {maxBuffer: 1 << 30});
  if (done.status === 1 && done.stdout.length === 0 && done.stderr.length > 0) {
    return null;
  }
  assert.equal(done.status, 0, `${file}: ${done.stderr}`);
  return JSON.parse(done.stdout.toString('utf8'));
}

// The JavaScript parser names its members in lower camel case.
const camel = (name) => name.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());

// The fields that bsq2json gives events, besides those of every event.
const eventFields = [
  'time', 'note', 'velocity', 'length', 'bend', 'aftertouch', 'program', 'controller', 'value',
  'bpm', 'bar', 'meter', 'end_value', 'setting', 'type', 'root', 'bass', 'tensions'
];
const everyEvent = ['offset', 'at', 'bytes', 'kind', 'clock', 'text'];

// Holds what the JavaScript parser read of a file against its document;
// yields the faults.
function compareJs(Bsq, KaitaiStream, file, doc) {
  const faults = [];
  const check = (got, want, where) => {
    if (got !== want) {
      faults.push(`${path.basename(file)}: ${where}: the .ksy reads ${got}, bsq2json ${want}`);
    }
  };
  const parsed = new Bsq(new KaitaiStream(fs.readFileSync(file)));
  check(parsed.bseqs.length, doc.bseqs.length, 'bseqs');
  check(
      parsed.directory === undefined ? null : parsed.directory.join(','),
      doc.directory === null ? null : doc.directory.join(','), 'directory');
  for (const b of doc.bseqs) {
    const ks = parsed.bseqs[b.number];
    const where = `BSEQ ${b.number}`;
    check(
        Buffer.from(ks.params.name).toString('hex'), Buffer.from(b.name_bytes).toString('hex'),
        `${where} name`);
    for (const [key, member] of Object.entries(b.params)) {
      if (key === 'kbd1' || key === 'kbd2') {
        for (const [field, value] of Object.entries(member)) {
          check(ks.params[key][camel(field)], value.value, `${where} ${key}.${field}`);
        }
      } else if (key === 'track_control') {
        member.forEach((record, i) => {
          for (const [field, value] of Object.entries(record)) {
            check(
                ks.params.trackControl[i][camel(field)], value.value,
                `${where} track_control[${i}].${field}`);
          }
        });
      } else {
        check(ks.params[camel(key)], member.value, `${where} ${key}`);
      }
    }
    check(ks.params.tempoBpm, b.params.tempo.bpm, `${where} tempo bpm`);
    check(ks.used === undefined ? null : ks.used, b.used, `${where} used`);
    if (b.used === null) {
      check(ks.tracks, undefined, `${where} tracks`);
      continue;
    }
    check(ks.tracks.length, 17, `${where} tracks`);
    const listed = new Map(b.tracks.map((t) => [t.slot, t]));
    ks.tracks.forEach((track, slot) => {
      const t = listed.get(slot);
      const at = `${where} slot ${slot}`;
      check(track.start === undefined ? null : track.start, t ? t.start : null, `${at} start`);
      const events = track.events || [];
      check(events.length, t ? t.events.length : 0, `${at} events`);
      (t ? t.events : []).forEach((e, i) => {
        const ev = events[i];
        if (!ev) {
          return;
        }
        const here = `${at} event ${e.at}`;
        check([ev.b0, ev.b1, ev.b2, ev.b3].join(','), e.bytes.join(','), `${here} bytes`);
        check(Bsq.EventKind[ev.kind].toLowerCase(), e.kind, `${here} kind`);
        for (const name of Object.keys(e)) {
          if (!eventFields.includes(name) && !everyEvent.includes(name)) {
            faults.push(
                `${path.basename(file)}: ${here}: bsq2json's ${name} is no field of the test`);
          }
        }
        for (const name of eventFields) {
          const value = ev[camel(name)];
          check(
              value === undefined ? null : value, name in e ? e[name] : null,
              `${here} ${e.kind} ${name}`);
        }
      });
    });
  }
  return faults;
}

// The parser of a language compiled into a folder of its own. A JavaScript
// parser loads 'kaitai-struct': the folder's node_modules gives it the
// runtime of its compiler's version.
async function compiled(lang, description = ksy) {
  const out = fs.mkdtempSync(path.join(__dirname, `parser-${version}-${lang}-`));
  const names = await compile(description, lang, out, version);
  if (lang === 'javascript') {
    fs.mkdirSync(path.join(out, 'node_modules'));
    fs.symlinkSync(
        path.join(__dirname, 'node_modules', versions[version].runtime),
        path.join(out, 'node_modules', 'kaitai-struct'), 'dir');
  }
  return {out, names};
}

// The Python runtime's version and API, as [version, [major, minor]].
function pythonRuntime() {
  const done = childProcess.spawnSync(
      python,
      ['-c', 'import kaitaistruct as k; print(k.__version__, *getattr(k, "API_VERSION", (0, 9)))'],
      {encoding: 'utf8'});
  assert.equal(done.status, 0, `${python}: ${done.stderr}`);
  const [runtime, major, minor] = done.stdout.trim().split(' ');
  return [runtime, [Number(major), Number(minor)]];
}

// The runtime API that a compiled Python parser asks for, as [major, minor].
function pythonApiWanted(parser) {
  const m = /getattr\(kaitaistruct, 'API_VERSION', \(0, 9\)\) < \((\d+), (\d+)\):/.exec(
      fs.readFileSync(parser, 'utf8'));
  assert.ok(m, `${parser}: no check of the runtime's API`);
  return [Number(m[1]), Number(m[2])];
}

// What the listing and bsq2json read of a file cut short, the .ksy reads too:
// the BSEQs whose block is whole, no directory and so no tracks before the
// directory's end, and each track's events up to the last whole one.
function checkCutFiles(Bsq, KaitaiStream) {
  const read = (name) => new Bsq(new KaitaiStream(fs.readFileSync(path.join(made, name))));
  for (const [name, blocks, directory] of [
           ['cut-16.bsq', 0, false], ['cut-17.bsq', 0, false], ['cut-608.bsq', 3, false],
           ['cut-1965.bsq', 9, false], ['cut-1966.bsq', 10, false], ['cut-2307.bsq', 10, false],
           ['cut-2308.bsq', 10, true]]) {
    const parsed = read(name);
    assert.equal(parsed.bseqs.length, blocks, name);
    assert.equal(parsed.directory !== undefined, directory, name);
    for (const b of parsed.bseqs) {
      assert.equal(b.tracks === undefined && b.used === undefined, !directory, name);
    }
  }
  // The keyboard track of BSEQ 0 starts at 2308: no whole event in 2310
  // bytes, one in 2312 and 2313.
  assert.equal(read('cut-2310.bsq').bseqs[0].tracks[0].start, 2308);
  assert.equal(read('cut-2310.bsq').bseqs[0].tracks[0].events, undefined);
  for (const name of ['cut-2312.bsq', 'cut-2313.bsq']) {
    const events = read(name).bseqs[0].tracks[0].events;
    assert.equal(events.length, 1, name);
    assert.equal(Bsq.EventKind[events[0].kind], 'UNKNOWN', name);  // 00 00 ..: selector 0
  }
  // Shorter than the header, or not KORG: no BSQ file, no parse.
  assert.throws(() => read('cut-15.bsq'), KaitaiStream.EOFError);
  assert.throws(() => read('not-korg.bsq'), KaitaiStream.ValidationNotEqualError);
}

// The names files of the tests: the example's, and one of pieces at the
// edges of what a names file names. The description with a file's names is
// what bsq2json --ksy --names writes.
const namesFiles = [
  path.join(source, 'examples', 'names.txt'), path.join(source, 'tests', 'ksy', 'names_edges.txt')
];

function namedDescription(folder, namesFile) {
  const done = childProcess.spawnSync(bsq2json, ['--ksy', '--names', namesFile]);
  assert.equal(done.stderr.toString(), '');
  assert.equal(done.status, 0);
  const file = path.join(folder, 'named.ksy');
  fs.writeFileSync(file, done.stdout);
  return file;
}

// The pieces of the names file, read here on their own: region, the first
// byte, the bytes or the bits, the name and the values' names.
function namedPieces(namesFile) {
  const pieces = [];
  for (const line of fs.readFileSync(namesFile, 'utf8').split('\n')) {
    const words = line.trim().split(/\s+/);
    if (words[0] === '' || words[0].startsWith('#')) {
      continue;
    }
    const [region, position, name, ...values] = words;
    const bits = /^(\d+)\.(\d+)(?:-(\d+))?$/.exec(position);
    const bytes = /^(\d+)(?:-(\d+))?$/.exec(position);
    const piece = {region, name, values: new Map(values.map((v) => v.split('=')))};
    if (bits) {
      Object.assign(piece, {offset: +bits[1], size: 1, low: +bits[2], high: +(bits[3] || bits[2])});
    } else {
      Object.assign(piece, {offset: +bytes[1], size: (+(bytes[2] || bytes[1])) - +bytes[1] + 1});
    }
    pieces.push(piece);
  }
  return pieces;
}

// The identifier that the description gives a value's name (docs/ksy.md):
// lower case, '#' as '_sharp', any other run of characters but letters and
// digits one '_', none at either end, 'v' before a leading digit.
function enumId(text) {
  const words = text.toLowerCase()
                    .replace(/#/g, '_sharp')
                    .replace(/[^a-z0-9]+/g, '_')
                    .replace(/^_+|_+$/g, '');
  return /^[0-9]/.test(words) || words === '' ? `v${words}` : words;
}

// A piece's number in the bytes at `base`: its bytes as one little-endian
// number, or its bits shifted down.
function pieceValue(piece, bytes, base) {
  let value = 0;
  for (let i = piece.size - 1; i >= 0; --i) {
    value = value * 256 + bytes[base + piece.offset + i];
  }
  if (piece.low === undefined) {
    return value;
  }
  return (value >> piece.low) & ((1 << (piece.high - piece.low + 1)) - 1);
}

// Holds each named piece that the JavaScript parser reads of a file against
// the file's bytes, and its value's name against the names file; yields the
// faults, and adds each value read to `seen`.
function compareNamed(Bsq, KaitaiStream, file, pieces, seen) {
  const bytes = fs.readFileSync(file);
  const parsed = new Bsq(new KaitaiStream(bytes));
  const faults = [];
  const check = (piece, record, base, where) => {
    const got = record[camel(piece.name)];
    const want = pieceValue(piece, bytes, base);
    if (got !== want) {
      faults.push(`${path.basename(file)}: ${where} ${piece.name}: the .ksy reads ${
          got}, the bytes ${want}`);
    }
    const enumName = camel(`named_${piece.name}`).replace(/^./, (c) => c.toUpperCase());
    if (piece.values.has(String(want)) &&
        Bsq[enumName][want] !== enumId(piece.values.get(String(want))).toUpperCase()) {
      faults.push(`${path.basename(file)}: ${where} ${piece.name}: ${want} is named ${
          Bsq[enumName][want]}`);
    }
    seen.get(piece.name).add(got);
  };
  for (const piece of pieces) {
    if (piece.region === 'header') {
      check(piece, parsed.header, 0, 'header');
    }
    parsed.bseqs.forEach((b, i) => {
      const block = 16 + 195 * i;
      if (piece.region === 'params') {
        check(piece, b.params, block, `BSEQ ${i}`);
      } else if (piece.region === 'control') {
        b.params.trackControl.forEach((record, k) => {
          check(piece, record, block + 46 + 15 * k, `BSEQ ${i} track_control[${k}]`);
        });
      }
    });
  }
  return faults;
}

test(`docs/bsq.ksy compiled by ${version} to ${language} reads what bsq2json reads`, async (t) => {
  const files = inputFiles();
  const {out, names} = await compiled(language);
  try {
    if (language === 'javascript') {
      // Up to 0.10 the module is the parser's class; from 0.11 on it holds it.
      const loaded = require(path.join(out, names[0]));
      const Bsq = typeof loaded === 'function' ? loaded : loaded.Bsq;
      const KaitaiStream = require(path.join(out, 'node_modules', 'kaitai-struct', 'KaitaiStream'));
      checkCutFiles(Bsq, KaitaiStream);
      const faults = [];
      const refused = [];
      for (const file of files) {
        const doc = documentOf(file);
        if (doc === null) {
          assert.throws(
              () => new Bsq(new KaitaiStream(fs.readFileSync(file))), undefined,
              `${file}: bsq2json refuses it, the .ksy reads it`);
          refused.push(path.basename(file));
          continue;
        }
        faults.push(...compareJs(Bsq, KaitaiStream, file, doc));
      }
      assert.deepEqual(faults.slice(0, 20), []);
      // The files that are no BSQ files, and no others.
      assert.deepEqual(refused.sort(), ['cut-15.bsq', 'lower-magic.bsq', 'not-korg.bsq']);
    } else {
      const [runtime, api] = pythonRuntime();
      const wanted = pythonApiWanted(path.join(out, names[0]));
      if (api[0] < wanted[0] || (api[0] === wanted[0] && api[1] < wanted[1])) {
        const refused = childProcess.spawnSync(
            python, ['-c', 'import sys; sys.path.insert(0, sys.argv[1]); import bsq', out],
            {encoding: 'utf8'});
        assert.equal(refused.status, 1);
        assert.equal(
            refused.stderr.trimEnd().split('\n').pop(),
            `Exception: Incompatible Kaitai Struct Python API: ${wanted.join('.')} or later ` +
                `is required, but you have ${runtime}`);
        t.skip(
            `${python}'s kaitaistruct ${runtime} is older than the ${wanted.join('.')} ` +
            `that ${version}'s parser wants, and the parser refuses it (set ` +
            `BSQLIST_KSY_PYTHON to a Python with kaitaistruct ${wanted.join('.')})`);
        return;
      }
      const done = childProcess.spawnSync(
          python, [path.join(__dirname, 'ksy_check.py'), out, bsq2json, ...files],
          {encoding: 'utf8', maxBuffer: 1 << 26});
      assert.equal(done.stderr, '');
      assert.equal(done.stdout, `ok: ${files.length} files\n`);
      assert.equal(done.status, 0);
    }
  } finally {
    fs.rmSync(out, {recursive: true, force: true});
  }
});

for (const namesFile of namesFiles) {
  test(
      `the description with the names of ${path.basename(namesFile)}, compiled by ${version} to ${
          language}, reads the named pieces as the bytes hold them`,
      async (t) => {
        const files = inputFiles();
        const folder = fs.mkdtempSync(path.join(__dirname, `named-${version}-${language}-`));
        let out = folder;
        try {
          const parser = await compiled(language, namedDescription(folder, namesFile));
          out = parser.out;
          const names = parser.names;
          if (language === 'javascript') {
            const loaded = require(path.join(out, names[0]));
            const Bsq = typeof loaded === 'function' ? loaded : loaded.Bsq;
            const KaitaiStream =
                require(path.join(out, 'node_modules', 'kaitai-struct', 'KaitaiStream'));
            const pieces = namedPieces(namesFile);
            const seen = new Map(pieces.map((p) => [p.name, new Set()]));
            const faults = [];
            for (const file of files) {
              const doc = documentOf(file);
              if (doc !== null) {
                faults.push(...compareJs(Bsq, KaitaiStream, file, doc));
                faults.push(...compareNamed(Bsq, KaitaiStream, file, pieces, seen));
              }
            }
            assert.deepEqual(faults.slice(0, 20), []);
            // Every piece read, and with more than one value over the files: a
            // piece read from the wrong place or with the wrong bits differs.
            for (const [name, values] of seen) {
              assert.ok(values.size > 1, `${name}: read as ${[...values].join(', ')} only`);
            }
          } else {
            const [runtime, api] = pythonRuntime();
            const wanted = pythonApiWanted(path.join(out, names[0]));
            if (api[0] < wanted[0] || (api[0] === wanted[0] && api[1] < wanted[1])) {
              t.skip(`${python}'s kaitaistruct ${runtime} is older than the ${
                  wanted.join('.')} that ${version}'s parser wants`);
              return;
            }
            const done = childProcess.spawnSync(
                python, [path.join(__dirname, 'ksy_check.py'), out, bsq2json, ...files], {
                  encoding: 'utf8',
                  maxBuffer: 1 << 26,
                  env: {...process.env, KSY_NAMES: namesFile}
                });
            assert.equal(done.stderr, '');
            assert.equal(done.stdout, `ok: ${files.length} files\n`);
            assert.equal(done.status, 0);
          }
        } finally {
          fs.rmSync(out, {recursive: true, force: true});
          fs.rmSync(folder, {recursive: true, force: true});
        }
      });
}
