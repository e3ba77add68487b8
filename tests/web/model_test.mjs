// The page's modules that know no page, under node --test: the listing's
// line index, the tempo map, the roll's layout, the palette, the keys, the
// panes' split, the player and the files handed out.
//
//   node --test model_test.mjs   with BSQVIEW_SOURCE set (and BSQVIEW_FFLATE,
//   the folder of the fflate package the page is bundled with)
import assert from 'node:assert/strict';
import path from 'node:path';
import {test} from 'node:test';
import {pathToFileURL} from 'node:url';

const source = path.resolve(process.env.BSQVIEW_SOURCE || '../..');
const module = (name) => import(pathToFileURL(path.join(source, 'web', name)).href);
const {latin1, lineStarts, ListingIndex} = await module('listing_index.js');
const {makeTempoMap, secondsAt, tickAt, bpmAt} = await module('tempo_map.js');
const layout = await module('roll_layout.js');
const {trackColours, mostTracks} = await module('palette.js');
const {drumName, drumLabel, drumChannel} = await module('drum_names.js');
const {actionOf, takesText, keyTable} = await module('keys.js');
const {rollHeight} = await module('panes.js');
const {Player} = await module('player.js');
const mixer = await module('mixer.js');
const {takeOut} = await module('exports.js');

const bytesOf = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

test('latin1: every byte is the character of its code, 0x80 to 0x9F too', () => {
  const all = Uint8Array.from({length: 256}, (_, i) => i);
  const text = latin1(all);
  assert.equal(text.length, 256);
  for (let i = 0; i < 256; i++) {
    assert.equal(text.charCodeAt(i), i);
  }
});

test('lineStarts: a final newline ends a line, it starts none', () => {
  const cases = [
    ['', [0]],
    ['\n', [0, 1]],
    ['a', [0, 2]],
    ['a\nbc\n', [0, 2, 5]],
    ['a\nbc', [0, 2, 5]],
    ['\n\nx\n', [0, 1, 2, 4]],
  ];
  for (const [text, starts] of cases) {
    assert.deepEqual([...lineStarts(bytesOf(text))], starts, JSON.stringify(text));
  }
});

// A listing laid out as bsqlist lays out its tracks, with the places of
// their event lines found here by searching its text.
function smallListing() {
  const text = '\nKORG BACKINGSEQUENCE file a.bsq\n\nBSEQ0 Name\x80\x9F\xC4\n' +
      'BSEQ 0  Track KBD TRACK\n0904:    1.00 C4   V072  0.48\n0908: END TRACK 0\n\n' +
      'BSEQ 0  Track TEMPO TRACK\n0910: TEMPO 120\n0914: END TRACK 0\n\n' +
      'BSEQ 1 not used\n' +
      'BSEQ 2  Track KBD TRACK\n0904:    1.00 C4   V072  0.48\n0908: END TRACK 0\n';
  const after = (heading) => text.indexOf(heading) + heading.length;
  // A track's events end where the blank line after them starts.
  const blank = (from) => text.indexOf('\n\n', from) + 1;
  const kbd0 = after('BSEQ 0  Track KBD TRACK\n');
  const tempo0 = after('BSEQ 0  Track TEMPO TRACK\n');
  const kbd2 = after('BSEQ 2  Track KBD TRACK\n');
  const listed = [
    {bseq: 0, track: 0, name: 'KBD TRACK', offset: 0x904, begin: kbd0, end: blank(kbd0)},
    {bseq: 0, track: 16, name: 'TEMPO TRACK', offset: 0x910, begin: tempo0, end: blank(tempo0)},
    // Cut short by a read error: no end.
    {bseq: 2, track: 0, name: 'KBD TRACK', offset: 0x904, begin: kbd2, end: null},
  ];
  return {text, listed};
}

test('the line index: each event line\'s event, and each event\'s line', () => {
  const {text, listed} = smallListing();
  const lines = text.split('\n').slice(0, -1);
  const index = new ListingIndex(bytesOf(text), listed);
  assert.equal(index.lineCount, lines.length);
  for (let i = 0; i < lines.length; i++) {
    assert.equal(index.line(i), lines[i]);
    const event = index.eventAt(i);
    const hex = /^([0-9A-F]{4}): /.exec(lines[i]);
    assert.equal(event === null, hex === null, `line ${i}: ${lines[i]}`);
    if (event) {
      assert.equal(event.offset, parseInt(hex[1], 16));
      assert.equal(index.lineOfEvent(event.bseq, event.offset), i);
    }
  }
  assert.equal(index.eventAt(lines.indexOf('0910: TEMPO 120')).name, 'TEMPO TRACK');
  // The same offset in BSEQs 0 and 2: each BSEQ's own line.
  assert.equal(index.lineOfEvent(0, 0x904), lines.indexOf('BSEQ 0  Track KBD TRACK') + 1);
  assert.equal(index.lineOfEvent(2, 0x904), lines.indexOf('BSEQ 2  Track KBD TRACK') + 1);
  for (const [bseq, offset] of [[0, 0x90C], [0, 0x906], [1, 0x904], [2, 0x90C], [0, 0x918]]) {
    assert.equal(index.lineOfEvent(bseq, offset), -1, `${bseq} ${offset.toString(16)}`);
  }
  assert.equal(index.firstLineOf(0), lines.indexOf('BSEQ 0  Track KBD TRACK'));
  assert.equal(index.firstLineOf(2), lines.indexOf('BSEQ 2  Track KBD TRACK'));
  assert.equal(index.firstLineOf(1), -1);
  assert.equal(index.line(3), 'BSEQ0 Name\x80\x9F\xC4');
});

test('the line index of a listing cut short: its last track runs to the end', () => {
  const text = 'BSEQ 0  Track KBD TRACK\n0904:    1.00 C4   V072  0.48\n';
  const index = new ListingIndex(
      bytesOf(text), [{bseq: 0, track: 0, name: 'KBD TRACK', offset: 0x904, begin: 24, end: null}]);
  assert.equal(index.lineCount, 2);
  assert.equal(index.eventAt(1).offset, 0x904);
  assert.equal(index.lineOfEvent(0, 0x908), -1);
  // A track whose heading is the last thing listed has no event line.
  const heading = new ListingIndex(
      bytesOf('BSEQ 0  Track KBD TRACK\n'),
      [{bseq: 0, track: 0, name: 'KBD TRACK', offset: 0x904, begin: 24, end: null}]);
  assert.equal(heading.lineOfEvent(0, 0x904), -1);
  assert.equal(heading.eventAt(0), null);
});

test('find: any case, from the line after, round to the top; Latin-1 folds too', () => {
  const {text, listed} = smallListing();
  const lines = text.split('\n');
  const index = new ListingIndex(bytesOf(text), listed);
  const kbd = lines.indexOf('BSEQ 0  Track KBD TRACK');
  assert.equal(index.find('track kbd', -1), kbd);
  assert.equal(index.find('TRACK KBD', kbd), lines.lastIndexOf('BSEQ 2  Track KBD TRACK'));
  assert.equal(index.find('track kbd', lines.lastIndexOf('BSEQ 2  Track KBD TRACK')), kbd);
  assert.equal(index.find('\xE4', -1), 3);  // the name's 0xC4, Ä
  assert.equal(index.find('\x80\x9f', -1), 3);
  assert.equal(index.find('not in it', -1), -1);
  assert.equal(index.find('', -1), -1);
  assert.equal(index.find('0.48\n0908', -1), -1);
});

test('the tempo map: seconds by the tempos, the later of two at one tick, and back', () => {
  const division = 48;
  const map = makeTempoMap(
      [
        {kind: 'meter', tick: 0, value: 0x404},
        {kind: 'tempo', tick: 96, value: 60},
        {kind: 'tempo', tick: 0, value: 100},
        {kind: 'tempo', tick: 0, value: 120},
      ],
      division);
  assert.deepEqual(map.map((t) => [t.tick, t.bpm, t.seconds]), [[0, 120, 0], [96, 60, 1]]);
  for (const [tick, seconds] of [[0, 0], [48, 0.5], [96, 1], [144, 2], [120, 1.5]]) {
    assert.equal(secondsAt(map, tick), seconds, `tick ${tick}`);
    assert.equal(tickAt(map, seconds), tick, `${seconds} s`);
  }
  assert.equal(bpmAt(map, 95), 120);
  assert.equal(bpmAt(map, 96), 60);
  // No tempo at tick 0: a MIDI file's 120 until the first.
  const late = makeTempoMap([{kind: 'tempo', tick: 48, value: 240}], division);
  assert.deepEqual(late.map((t) => [t.tick, t.bpm, t.seconds]), [[0, 120, 0], [48, 240, 0.5]]);
  assert.equal(secondsAt(late, 96), 0.75);
});

// A random roll in the core's form.
function randomRoll(count, seed) {
  let state = seed;
  const random = (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % n;
  };
  const notes = [];
  for (let i = 0; i < count; i++) {
    const start = random(5000);
    notes.push(
        [random(3), 1, 30 + random(60), 1 + random(126), start, start + random(700), 2308 + 4 * i]);
  }
  return {
    end: 6000,
    bars: [0, 192, 384],
    tracks: [0, 1, 2].map((slot) => ({slot, name: `T${slot}`, channel: slot + 1})),
    notes,
    marks: [{kind: 'meter', tick: 0, value: 0x404, text: '', offset: 0}],
  };
}

test('notes in view: the range holds every note that sounds there', () => {
  const roll = layout.prepareRoll(randomRoll(400, 7), 48, 17);
  assert.equal(roll.notes.length, 400);
  for (const [first, last] of [
           [0, 10], [1000, 1200], [4990, 6000], [-50, -1], [5800, 9000], [2500, 2500]]) {
    const {from, to} = layout.notesInView(roll, first, last);
    const inRange = new Set([...roll.byStart.slice(from, to)].map((i) => roll.notes[i]));
    const sounding = roll.notes.filter((n) => n.end >= first && n.start <= last);
    for (const n of sounding) {
      assert.ok(inRange.has(n), `[${first}, ${last}]: note ${n.start}-${n.end} left out`);
    }
    for (const n of inRange) {
      assert.ok(n.start <= last, `[${first}, ${last}]: note at ${n.start} after the view`);
    }
  }
});

test('bars in view: from the one that holds the first tick to the last that starts in view', () => {
  const bars = [0, 384, 768, 1056, 1440];
  const cases = [
    // first, last -> [from, to)
    [0, 10, 0, 1],
    [100, 500, 0, 2],
    [384, 384, 1, 2],
    [383, 768, 0, 3],
    [2000, 3000, 4, 5],
    [1000, 1100, 2, 4],
  ];
  for (const [first, last, from, to] of cases) {
    assert.deepEqual(layout.barsInView(bars, first, last), {from, to}, `[${first}, ${last}]`);
  }
});

test('shades: mixed toward white or black; velocities in three levels', () => {
  assert.equal(layout.mix('#1965B0', '#ffffff', 0), '#1965b0');
  assert.equal(layout.mix('#1965B0', '#ffffff', 1), '#ffffff');
  assert.equal(layout.mix('#DC050C', '#000000', 0.5), '#6e0306');
  assert.deepEqual([1, 42, 43, 85, 86, 127].map(layout.velocityLevel), [0, 0, 1, 1, 2, 2]);
});

test('the roll keeps the core\'s notes in its order, with their tracks and colours', () => {
  const data = randomRoll(20, 3);
  const roll = layout.prepareRoll(data, 48, 17);
  roll.notes.forEach((n, i) => {
    const [slot, channel, pitch, velocity, start, end, offset] = data.notes[i];
    assert.deepEqual(
        [n.slot, n.channel, n.pitch, n.velocity, n.start, n.end, n.offset, n.track],
        [slot, channel, pitch, velocity, start, end, offset, `T${slot}`]);
  });
  assert.deepEqual(roll.tracks.map((t) => t.colour), trackColours(3));
});

test('the lanes: meter and tempo together, the standing tempo only, chords to the next', () => {
  const roll = layout.prepareRoll(
      {
        end: 400,
        bars: [0, 192],
        tracks: [],
        notes: [],
        marks: [
          {kind: 'meter', tick: 0, value: 0x304, text: '', offset: 0},
          {kind: 'meter', tick: 192, value: 0x608, text: '', offset: 2400},
          {kind: 'tempo', tick: 0, value: 100, text: '', offset: 0},
          {kind: 'tempo', tick: 0, value: 90, text: '', offset: 2404},
          {kind: 'tempo', tick: 96, value: 140, text: '', offset: 2408},
          {kind: 'chord', tick: 0, value: 0, text: 'C Maj  /G', offset: 2412},
          {kind: 'chord', tick: 144, value: 0, text: 'A m', offset: 2416},
          {kind: 'setting', tick: 48, value: 0, text: 'Transpose: -2', offset: 2420},
        ],
      },
      48, 17);
  assert.deepEqual(
      roll.conductorLabels.map((l) => [l.tick, l.forms]),
      [[0, ['3/4 \u2669=90', '3/4 90', '3/4']], [96, ['\u2669=140', '140']], [192, ['6/8']]]);
  assert.deepEqual(
      roll.chordLabels.map((l) => [l.tick, l.until, l.text]),
      [[0, 144, 'C Maj  /G'], [144, 400, 'A m']]);
  assert.deepEqual(roll.settings.map((s) => [s.tick, s.text]), [[48, 'Transpose: -2']]);
});

test('fitted labels never run into the next, and shortened ones are their starts', () => {
  const measure = (text) => 6 * text.length;  // 6 px a character
  const labels = [];
  for (let i = 0; i < 60; i++) {
    const text = `Chord ${'x'.repeat(i % 13)} ${i}`;
    labels.push({tick: i * i * 3, until: (i + 1) * (i + 1) * 3, text, forms: [text]});
  }
  for (const scale of [0.05, 0.3, 1, 4]) {
    const fitted = layout.fitLabels(labels, (tick) => tick * scale, measure);
    fitted.forEach((f, i) => {
      const whole = f.label.forms[0];
      assert.ok(
          f.text === whole || f.text === '' ||
              (f.text.endsWith('\u2026') && whole.startsWith(f.text.slice(0, -1))),
          f.text);
      if (i + 1 < fitted.length && f.text) {
        assert.ok(
            f.x + measure(f.text) < fitted[i + 1].x, `${scale}: ${f.text} runs into the next`);
      }
    });
    // Where the whole text has room, it is written whole.
    for (const f of fitted) {
      if (f.width >= measure(f.label.forms[0])) {
        assert.equal(f.text, f.label.forms[0]);
      }
    }
    if (scale >= 1) {
      assert.ok(fitted.some((f) => f.text === f.label.forms[0]), `${scale}`);
    }
  }
  const tempo = {tick: 0, text: '4/4 \u2669=120', forms: ['4/4 \u2669=120', '4/4 120', '4/4']};
  const next = {tick: 100, forms: ['x']};
  assert.equal(layout.fitLabels([tempo, next], (t) => t * 0.5, measure)[0].text, '4/4 120');
  assert.equal(layout.fitLabels([tempo, next], (t) => t * 0.3, measure)[0].text, '4/4');
  assert.equal(layout.fitLabels([tempo, next], (t) => t * 0.05, measure)[0].text, '');
});

test('bar numbers: none runs into the next', () => {
  const measure = (text) => 7 * text.length;
  const starts = Array.from({length: 300}, (_, i) => i * 192);
  for (const scale of [0.02, 0.1, 1]) {
    const numbers = layout.barNumbers(starts, 0, (t) => t * scale, measure);
    assert.equal(numbers[0].text, '1');
    for (let i = 1; i < numbers.length; i++) {
      assert.ok(numbers[i - 1].x + measure(numbers[i - 1].text) < numbers[i].x);
    }
    if (scale === 1) {
      assert.equal(numbers.length, 300);
    }
  }
});

test('the keyboard names C\'s an octave apart when they fit, else fewer, never closer', () => {
  for (const row of [0.6, 1, 1.5, 3, 8]) {
    const named = layout.namedCs(0, 127, row);
    assert.ok(named.length > 0);
    assert.equal(named[0].text, 'C-1');
    for (let i = 1; i < named.length; i++) {
      assert.ok((named[i].pitch - named[i - 1].pitch) * row >= layout.labelFont, `row ${row}`);
    }
    if (row >= 1) {
      assert.equal(named.length, 11, `row ${row}`);
    }
  }
  assert.deepEqual(layout.namedCs(58, 74, 10).map((c) => c.text), ['C4', 'C5']);
  assert.equal(layout.pitchName(61), 'C#4');
});

test('zoom about a point keeps its tick there; fit shows the whole BSEQ', () => {
  const view = {scale: 0.5, scroll: 300};
  for (const factor of [1.5, 0.25, 3]) {
    for (const x of [0, 123, 700]) {
      const zoomed = layout.zoomAbout(view, factor, x);
      const tick = (view.scroll + x) / view.scale;
      assert.equal(zoomed.scale, view.scale * factor);
      // The view cannot scroll before tick 0.
      assert.equal(zoomed.scroll, Math.max(0, tick * zoomed.scale - x));
      if (zoomed.scroll > 0) {
        assert.ok(Math.abs((zoomed.scroll + x) / zoomed.scale - tick) < 1e-9);
      }
    }
  }
  assert.equal(layout.zoomAbout({scale: 1, scroll: 0}, 1000, 10).scale, layout.largestScale);
  assert.equal(layout.zoomAbout({scale: 1, scroll: 0}, 0.5, 0).scroll, 0);
  assert.equal(layout.fitScale(2000, 1000), 0.5);
});

test('the palette: a published colour for each of up to 17 tracks, none twice', () => {
  assert.equal(mostTracks, 17);
  for (let n = 1; n <= mostTracks; n++) {
    const colours = trackColours(n);
    assert.equal(colours.length, n);
    assert.equal(new Set(colours).size, n, `${n} tracks: ${colours}`);
    for (const c of colours) {
      assert.match(c, /^#[0-9A-F]{6}$/);
    }
  }
  // The scheme of one is the rainbow's blue, of three blue, yellow and red.
  assert.deepEqual(trackColours(1), ['#1965B0']);
  assert.deepEqual(new Set(trackColours(3)), new Set(['#1965B0', '#F7F056', '#DC050C']));
});

test(
    'the palette: the schemes of 12 and 17 as Paul Tol\'s copy in @bokeh/bokehjs lists them',
    () => {
      // TolRainbow12 and TolRainbow17 of build/js/lib/api/palettes.js, 3.10.0.
      const published = {
        12: [
          '#D1BBD7', '#AA6F9E', '#882E72', '#1965B0', '#5289C7', '#7BAFDE', '#4EB265', '#CAE0AB',
          '#F7F056', '#F4A736', '#E8601C', '#DC050C'
        ],
        17: [
          '#D1BBD7', '#BA8DB4', '#AA6F9E', '#994F88', '#882E72', '#1965B0', '#5289C7', '#7BAFDE',
          '#4EB265', '#90C987', '#CAE0AB', '#F7F056', '#F6C141', '#F1932D', '#E8601C', '#DC050C',
          '#72190E'
        ],
      };
      for (const [n, colours] of Object.entries(published)) {
        assert.deepEqual([...trackColours(Number(n))].sort(), [...colours].sort(), `${n} tracks`);
      }
    });

// ---- colours as eyes see them ---------------------------------------------

// Machado, Oliveira and Fernandes (2009), severity 1: what a dichromat
// sees of a colour, as a matrix on linear RGB.
const visions = {
  normal: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
  protanopia: [
    [0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216],
    [-0.003882, -0.048116, 1.051998]
  ],
  deuteranopia: [
    [0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.011820, 0.042940, 0.968881]
  ],
  tritanopia: [
    [1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602],
    [0.004733, 0.691367, 0.303900]
  ],
};

// A #RRGGBB colour as `vision` sees it, in CIELAB (D65).
function seenLab(hex, vision) {
  const linear = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  const rgb = [0, 1, 2].map((i) => linear(parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16) / 255));
  const [r, g, b] = vision.map(
      (row) => Math.min(1, Math.max(0, row[0] * rgb[0] + row[1] * rgb[1] + row[2] * rgb[2])));
  const x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const f = (t) => (t > 216 / 24389 ? Math.cbrt(t) : (24389 / 27 * t + 16) / 116);
  return [116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))];
}

// CIEDE2000's difference of two CIELAB colours.
function deltaE2000([l1, a1, b1], [l2, a2, b2]) {
  const rad = Math.PI / 180;
  const c7 = (c) => Math.sqrt(c ** 7 / (c ** 7 + 25 ** 7));
  const g = 0.5 * (1 - c7((Math.hypot(a1, b1) + Math.hypot(a2, b2)) / 2));
  const [p1, p2] = [(1 + g) * a1, (1 + g) * a2];
  const [c1, c2] = [Math.hypot(p1, b1), Math.hypot(p2, b2)];
  const hue = (b, a) => (a === 0 && b === 0 ? 0 : (Math.atan2(b, a) / rad + 360) % 360);
  const [h1, h2] = [hue(b1, p1), hue(b2, p2)];
  let dh = 0;
  let hm = h1 + h2;
  if (c1 * c2 !== 0) {
    dh = h2 - h1 > 180 ? h2 - h1 - 360 : h2 - h1 < -180 ? h2 - h1 + 360 : h2 - h1;
    hm = Math.abs(h1 - h2) <= 180 ? (h1 + h2) / 2 :
        h1 + h2 < 360             ? (h1 + h2 + 360) / 2 :
                                    (h1 + h2 - 360) / 2;
  }
  const dL = l2 - l1;
  const dC = c2 - c1;
  const dH = 2 * Math.sqrt(c1 * c2) * Math.sin((dh / 2) * rad);
  const lm = (l1 + l2) / 2;
  const cm = (c1 + c2) / 2;
  const t = 1 - 0.17 * Math.cos((hm - 30) * rad) + 0.24 * Math.cos(2 * hm * rad) +
      0.32 * Math.cos((3 * hm + 6) * rad) - 0.20 * Math.cos((4 * hm - 63) * rad);
  const sl = 1 + (0.015 * (lm - 50) ** 2) / Math.sqrt(20 + (lm - 50) ** 2);
  const sc = 1 + 0.045 * cm;
  const sh = 1 + 0.015 * cm * t;
  const rt = -Math.sin(60 * Math.exp(-(((hm - 275) / 25) ** 2)) * rad) * 2 * c7(cm);
  return Math.sqrt((dL / sl) ** 2 + (dC / sc) ** 2 + (dH / sh) ** 2 + rt * (dC / sc) * (dH / sh));
}

test('CIEDE2000: the differences of Sharma, Wu and Dalal\'s test pairs', () => {
  const pairs = [
    [[50, 2.6772, -79.7751], [50, 0, -82.7485], 2.0425],
    [[50, -1.3802, -84.2814], [50, 0, -82.7485], 1.0],
    [[50, 0, 0], [50, -1, 2], 2.3669],
    [[50, 2.49, -0.001], [50, -2.49, 0.0011], 7.2195],
    [[60.2574, -34.0099, 36.2677], [60.4626, -34.1751, 39.4387], 1.2644],
    [[22.7233, 20.0904, -46.694], [23.0331, 14.973, -42.5619], 2.0373],
  ];
  for (const [a, b, expected] of pairs) {
    assert.ok(Math.abs(deltaE2000(a, b) - expected) < 5e-5, `${a} ${b}: ${deltaE2000(a, b)}`);
    assert.ok(Math.abs(deltaE2000(b, a) - expected) < 5e-5, `${b} ${a}`);
  }
});

test('the palette: the tracks\' colours stay apart for every eye, up to 17 tracks', () => {
  // A difference of 1 is about the least seen between two large patches side
  // by side; from about 5 on, one is seen at a glance. Notes are small
  // marks, and the simulations rough, so every pair is held to 6. (The
  // closest pairs of 17 tracks: 8.8 to normal eyes, #882E72 and #994F88; 7.1
  // in protanopia, #CAE0AB and #90C987; 6.9 in deuteranopia, #F6C141 and
  // #F7F056; 8.9 in tritanopia, #4EB265 and #7BAFDE.)
  const least = 6;
  for (let n = 2; n <= mostTracks; n++) {
    const colours = trackColours(n);
    for (const [name, vision] of Object.entries(visions)) {
      const seen = colours.map((c) => seenLab(c, vision));
      for (let i = 0; i < n; i++) {
        for (let j = i + 1; j < n; j++) {
          const difference = deltaE2000(seen[i], seen[j]);
          assert.ok(
              difference >= least,
              `${n} tracks, ${name}: ${colours[i]} and ${colours[j]} differ by ${
                  difference.toFixed(2)}`);
        }
      }
    }
  }
  // What the simulation does: red and green, far apart to normal eyes, come
  // near each other for a deuteranope.
  const [red, green] = ['#DC050C', '#4EB265'];
  assert.ok(deltaE2000(seenLab(red, visions.normal), seenLab(green, visions.normal)) > 60);
  assert.ok(
      deltaE2000(seenLab(red, visions.deuteranopia), seenLab(green, visions.deuteranopia)) < 30);
});

// ---- drums ----------------------------------------------------------------

test('drums: General MIDI\'s percussion key map, 35 to 81', () => {
  const cases = [
    [34, ''],
    [35, 'Acoustic Bass Drum'],
    [36, 'Bass Drum 1'],
    [38, 'Acoustic Snare'],
    [42, 'Closed Hi-Hat'],
    [44, 'Pedal Hi-Hat'],
    [46, 'Open Hi-Hat'],
    [49, 'Crash Cymbal 1'],
    [51, 'Ride Cymbal 1'],
    [56, 'Cowbell'],
    [60, 'Hi Bongo'],
    [69, 'Cabasa'],
    [75, 'Claves'],
    [80, 'Mute Triangle'],
    [81, 'Open Triangle'],
    [82, ''],
  ];
  for (const [key, name] of cases) {
    assert.equal(drumName(key), name, `key ${key}`);
  }
  assert.equal(drumChannel, 10);
  for (const [key, label] of [
           [36, 'Kick 36'], [38, 'Snare 38'], [42, 'Closed HH 42'], [90, '90']]) {
    assert.equal(drumLabel(key), label);
  }
  // Every key has a name of its own, and a label of its own.
  const keys = Array.from({length: 47}, (_, i) => 35 + i);
  assert.equal(new Set(keys.map(drumName)).size, 47);
  assert.equal(new Set(keys.map(drumLabel)).size, 47);
  for (const key of keys) {
    assert.ok(drumLabel(key).endsWith(` ${key}`) && drumLabel(key).length <= 14, drumLabel(key));
  }
});

const near = (a, b) => Math.abs(a - b) < 1e-9;

test(
    'the rows: the piano\'s, then a drum band of a row a key, each drum\'s row room for a name',
    () => {
      const cases = [
        // low, high, drum keys, height -> piano row, drum row, the band's top and bottom
        // 10 keys and 3 drums in 260 px after the lanes and the gap: 20 px each.
        [58, 67, [36, 38, 42], 56 + 6 + 260, 20, 20, 56 + 200 + 6, 322],
        // 60 keys and 4 drums in 300 px: rows of 4.7 px, too small for a
        // name; the drums keep 12 px each, the piano 252 px of 60 rows.
        [30, 89, [36, 38, 42, 46], 56 + 6 + 300, 4.2, 12, 56 + 252 + 6, 362],
        // 20 drums in 200 px: half of it, 5 px a drum, the piano the rest.
        [60, 71, Array.from({length: 20}, (_, i) => 35 + i), 56 + 6 + 200, 100 / 12, 5, 162, 262],
        // No drums: no gap, no band.
        [48, 72, [], 56 + 250, 10, 250 / 25, 306, 306],
        // Drums alone: no piano, rows of at most three names' height.
        [0, -1, [36, 38], 56 + 500, 0, 36, 56, 56 + 72],
      ];
      for (const [low, high, drums, height, row, drumRow, top, bottom] of cases) {
        const rows = layout.rollRows(low, high, drums, height);
        const what = `${low}..${high}, ${drums.length} drums`;
        assert.ok(near(rows.row, row), `${what}: row ${rows.row}`);
        assert.ok(near(rows.drumRow, drumRow), `${what}: drum row ${rows.drumRow}`);
        assert.ok(near(rows.drumTop, top), `${what}: top ${rows.drumTop}`);
        assert.ok(near(rows.bottom, bottom), `${what}: bottom ${rows.bottom}`);
        if (high >= low) {
          assert.equal(rows.y(high), layout.band);
          assert.ok(near(rows.y(low) + rows.row, top - (drums.length ? layout.drumGap : 0)), what);
        }
        // The drums from the highest key at the band's top to the lowest.
        drums.forEach((key, k) => {
          assert.ok(near(rows.drumY(key), top + (drums.length - 1 - k) * rows.drumRow), `${key}`);
        });
      }
    });

test('the keyboard: C\'s on the piano, drums\' names on their band a name apart', () => {
  const room = layout.labelFont + 1;
  const cases = [
    // low, high, drum keys, height -> names written, from the top
    // Rows of 20 px: C4 on the piano (row centre 206), the drums at 272,
    // 292 and 312.
    [58, 67, [36, 38, 42], 322, ['C4', 'Closed HH 42', 'Snare 38', 'Kick 36']],
    // The piano names its C2, 36, though the kick is key 36 too.
    [
      30, 89, [36, 38, 42, 46], 362,
      ['C6', 'C5', 'C4', 'C3', 'C2', 'Open HH 46', 'Closed HH 42', 'Snare 38', 'Kick 36']
    ],
    // 16 drums in rows of 6.25 px: every second one named, from the top.
    [
      58, 67, Array.from({length: 16}, (_, i) => 35 + i), 262,
      [
        'C4', 'High Tom 50', 'Hi-Mid Tom 48', 'Open HH 46', 'Pedal HH 44', 'Closed HH 42',
        'El. Snare 40', 'Snare 38', 'Kick 36'
      ]
    ],
    // 20 drums of 5 px under rows of 2.8 px: C4 (centre 154.6) would come
    // within 12 px of Tambourine 54's (164.5), and gives way; every third
    // drum is named.
    [
      60, 95, Array.from({length: 20}, (_, i) => 35 + i), 262,
      [
        'C6', 'C5', 'Tambourine 54', 'Ride 1 51', 'Hi-Mid Tom 48', 'Low Tom 45', 'Closed HH 42',
        'Clap 39', 'Kick 36'
      ]
    ],
    [30, 70, [], 56 + 410, ['C4', 'C3', 'C2']],
  ];
  for (const [low, high, drums, height, texts] of cases) {
    const rows = layout.rollRows(low, high, drums, height);
    const names = layout.keyboardNames(rows, low, high, drums);
    assert.deepEqual(names.map((n) => n.text), texts, `${drums.length} drums`);
    for (let i = 1; i < names.length; i++) {
      assert.ok(names[i].y - names[i - 1].y >= room, `${names[i - 1].text} ${names[i].text}`);
    }
    for (const n of names) {
      // Each on its own row: a drum's on the band, a C on the piano.
      const top = n.drum ? rows.drumY(n.pitch) : rows.y(n.pitch);
      const height = n.drum ? rows.drumRow : rows.row;
      assert.ok(near(n.y, top + height / 2), n.text);
      assert.equal(n.drum, n.y > rows.drumTop, n.text);
    }
  }
});

test('the roll: a drum kit\'s notes, on channel 10, are its drum keys', () => {
  const data = randomRoll(0, 1);
  data.notes = [
    [0, 1, 60, 100, 0, 48, 2308], [1, 10, 36, 100, 0, 24, 2312], [1, 10, 42, 90, 48, 60, 2316],
    [1, 10, 36, 100, 96, 120, 2320], [2, 2, 43, 100, 96, 200, 2324]
  ];
  const roll = layout.prepareRoll(data, 48, 17);
  assert.deepEqual(roll.drumKeys, [36, 42]);
  // The piano's rows are the melodic notes' (60 and 43) and two past.
  assert.deepEqual([roll.low, roll.high], [41, 62]);
  // Each track's notes' channels; drums alone make no piano.
  assert.deepEqual(roll.tracks.map((t) => t.noteChannels), [[1], [10], [2]]);
  const drumsOnly = layout.prepareRoll({...data, notes: data.notes.slice(1, 4)}, 48, 17);
  assert.deepEqual([drumsOnly.low, drumsOnly.high, drumsOnly.drumKeys], [0, -1, [36, 42]]);
  // The core's table of seven columns gives the same roll.
  const columns = Uint32Array.from({length: 35}, (_, k) => data.notes[k % 5][Math.floor(k / 5)]);
  const fromTable = layout.prepareRoll({...data, notes: columns}, 48, 17);
  assert.deepEqual(fromTable.notes, roll.notes);
  assert.deepEqual([...fromTable.byStart], [...roll.byStart]);
  assert.deepEqual([...roll.byStart], [0, 1, 2, 3, 4]);
});

// ---- the ruler ------------------------------------------------------------

test('the ruler: the bar at a tick, and the ticks of the bars dragged over', () => {
  const bars = [0, 384, 768, 960, 1344];
  const end = 1700;
  for (const [tick, bar] of [[0, 0], [383, 0], [384, 1], [959, 2], [960, 3], [5000, 4], [-5, 0]]) {
    assert.equal(layout.barAt(bars, tick), bar, `tick ${tick}`);
  }
  const spans = [
    // from bar, to bar -> [from, to)
    [1, 2, 384, 960],
    [2, 1, 384, 960],
    [0, 0, 0, 384],
    [3, 4, 960, 1700],
    [4, 4, 1344, 1700],
  ];
  for (const [a, b, from, to] of spans) {
    assert.deepEqual(layout.barSpan(bars, end, a, b), {from, to}, `bars ${a} to ${b}`);
  }
});

test('keys: the table\'s actions, none with Ctrl, Alt or Meta; none in a text field', () => {
  const press = (key, more = {}) =>
      actionOf({key, ctrlKey: false, altKey: false, metaKey: false, ...more});
  const cases = [
    [' ', 'play'],
    ['Home', 'start'],
    ['+', 'zoomIn'],
    ['=', 'zoomIn'],
    ['-', 'zoomOut'],
    ['0', 'fit'],
    ['[', 'previous'],
    [']', 'next'],
    ['/', 'search'],
    ['?', 'help'],
    ['a', null],
    ['Escape', null],
    ['1', null],
  ];
  for (const [key, action] of cases) {
    assert.equal(press(key), action, JSON.stringify(key));
  }
  assert.equal(press('0', {ctrlKey: true}), null);
  assert.equal(press('+', {metaKey: true}), null);
  assert.equal(press('[', {altKey: true}), null);
  assert.equal(new Set(keyTable.map((k) => k.action)).size, keyTable.length);
  const element = (tagName, type) => ({tagName, type, isContentEditable: false});
  assert.equal(takesText(element('INPUT', 'search')), true);
  assert.equal(takesText(element('INPUT', 'text')), true);
  assert.equal(takesText(element('TEXTAREA')), true);
  assert.equal(takesText({tagName: 'DIV', isContentEditable: true}), true);
  assert.equal(takesText(element('INPUT', 'checkbox')), false);
  assert.equal(takesText(element('BUTTON', 'button')), false);
  assert.equal(takesText(element('SELECT')), false);
  assert.equal(takesText(null), false);
});

test('the split: each pane keeps its least', () => {
  const cases = [
    // wanted, available, least roll, least listing -> roll
    [300, 500, 250, 200, 300],
    [100, 500, 250, 200, 250],
    [400, 500, 250, 200, 300],
    [400, 400, 250, 200, 250],
  ];
  for (const [wanted, available, leastRoll, leastListing, height] of cases) {
    assert.equal(rollHeight(wanted, available, leastRoll, leastListing), height);
  }
});

// An AudioContext whose clock the test sets.
function fakeAudio() {
  const param = () => ({
    setValueAtTime() {},
    linearRampToValueAtTime() {},
    setTargetAtTime() {},
    exponentialRampToValueAtTime() {}
  });
  const node = (kind) => () => ({
    kind,
    connect(next) {
      this.next = next;
      return next;
    },
    disconnect() {},
    frequency: param(),
    gain: param(),
    pan: param(),
    start(at) {
      this.at = at;
      audio.started.push(this);
    },
    stop() {},
  });
  const audio = {
    currentTime: 5,
    started: [],
    destination: {},
    resume: async () => {},
    sampleRate: 8000,
    createDynamicsCompressor: node('compressor'),
    createOscillator: node('oscillator'),
    createBiquadFilter: node('filter'),
    createGain: node('gain'),
    createStereoPanner: node('panner'),
    createBufferSource: node('noise'),
    createBuffer: (channels, length) => ({getChannelData: () => new Float32Array(length)}),
  };
  return audio;
}

test('the player: notes started ahead on the tempo map\'s clock, the tick told, stopped', () => {
  const data = randomRoll(0, 1);
  data.notes = [
    [0, 1, 60, 100, 0, 48, 2308], [1, 2, 64, 100, 96, 144, 2312], [0, 1, 67, 100, 480, 528, 2316]
  ];
  data.marks.push({kind: 'tempo', tick: 0, value: 120, text: '', offset: 0});
  const roll = layout.prepareRoll(data, 48, 17);
  const audio = fakeAudio();
  const ticks = [];
  let stopped = 0;
  const player =
      new Player({makeAudio: () => audio, onTick: (t) => ticks.push(t), onStop: () => stopped++});
  player.play(roll, roll.notes);
  try {
    // At 120 BPM and 48 ticks a quarter, a tick is 1/96 s; the first tick
    // sounds 0.1 s after play, and 0.3 s are started ahead.
    assert.deepEqual(audio.started.map((o) => o.at), [5.1]);
    audio.currentTime = 5.1 + 0.75;
    player.round();
    assert.deepEqual(audio.started.map((o) => o.at), [5.1, 6.1]);
    assert.equal(ticks[ticks.length - 1], 72);
    assert.equal(player.scheduled, 2);
    assert.equal(player.playing, true);
  } finally {
    player.stop();
  }
  assert.equal(player.playing, false);
  assert.equal(stopped, 1);
  // From a tick on: the notes before it are not played, and the first
  // sounds as soon as from tick 0.
  audio.started.length = 0;
  audio.currentTime = 9;
  player.play(roll, roll.notes, 96);
  player.stop();
  assert.deepEqual(audio.started.map((o) => o.at), [9.1]);
});

test('the mixer\'s switches: muted tracks are silent, and any solo leaves only the soloed', () => {
  const rows = [0, 8, 9].map((slot) => ({slot, muted: slot === 9}));
  // mutes and solos of slots 0, 8, 9 -> the slots that sound
  const cases = [
    [[false, false, true], [false, false, false], [0, 8]],
    [[false, false, false], [false, false, false], [0, 8, 9]],
    [[true, true, true], [false, false, false], []],
    [[false, false, true], [false, true, false], [8]],
    [[false, false, true], [false, false, true], [9]],  // a soloed track sounds though muted
    [[true, false, false], [true, true, false], [0, 8]],
  ];
  const mix = mixer.startMix(rows);
  assert.deepEqual([...mix.values()].map((s) => s.mute), [false, false, true]);
  assert.deepEqual(mixer.silentSlots(mix), [9]);
  for (const [mutes, solos, sounding] of cases) {
    [0, 8, 9].forEach((slot, i) => Object.assign(mix.get(slot), {mute: mutes[i], solo: solos[i]}));
    assert.deepEqual(
        [0, 8, 9].filter((slot) => mixer.audible(mix, slot)), sounding,
        JSON.stringify([mutes, solos]));
  }
  assert.equal(mixer.audible(mix, 17), true);  // a track the mixer does not hold
});

test('the mixer\'s sound of a track: gain of controller 7, place of controller 10, GM text', () => {
  // controller 10's value -> the panner's place: 0 hard left, 64 centre, 127 hard right
  for (const [value, place] of [[0, -1], [32, -0.5], [64, 0], [127, 1], [null, 0]]) {
    assert.equal(mixer.trackPan({pan_value: value}), place, String(value));
  }
  for (const [value, gain] of [[127, 1], [0, 0], [null, 100 / 127]]) {
    assert.equal(mixer.trackGain({volume_value: value}), gain, String(value));
  }
  const gm = (fields) =>
      ({gm: {mapped: false, drums: false, program: 1, bank_msb: 0, bank_lsb: -1, ...fields}});
  const cases = [
    [gm({program: 49, mapped: true}), true, 'GM 49'],
    [gm({program: 49}), true, 'GM 49 (default)'],
    [gm({program: 49}), false, 'GM 49'],
    [gm({program: 29, bank_msb: 1}), false, 'GM 29 1'],
    [gm({program: 49, bank_lsb: 3, mapped: true}), true, 'GM 49 0/3'],
    [gm({drums: true, mapped: true}), true, 'drums'],
    [gm({drums: true}), true, 'drums (default)'],
    [{gm: null}, true, '-'],
  ];
  for (const [row, withMap, text] of cases) {
    assert.equal(mixer.gmText(row, withMap), text, JSON.stringify([row, withMap]));
  }
});

test('the drum voice: each General MIDI drum note\'s kind', () => {
  const kinds = {
    kick: [35, 36],
    snare: [37, 38, 39, 40],
    tom: [41, 43, 45, 47, 48, 50],
    hat: [42, 44, 46],
    cymbal: [49, 51, 52, 53, 55, 57, 59],
  };
  for (let pitch = 0; pitch < 128; pitch++) {
    const kind = Object.keys(kinds).find((k) => kinds[k].includes(pitch)) || 'click';
    assert.equal(mixer.drumKind(pitch), kind, String(pitch));
  }
});

test(
    'the player and the mixer: a silent track schedules nothing, a channel 10 note is a drum hit',
    () => {
      const data = randomRoll(0, 1);
      data.tracks = [
        {slot: 0, name: 'KBD TRACK', channel: 1}, {slot: 8, name: 'EXTRA TRACK 1', channel: 10},
        {slot: 9, name: 'EXTRA TRACK 2', channel: 2}
      ];
      data.notes = [
        [0, 1, 60, 100, 0, 48, 2308],
        [8, 10, 36, 100, 0, 24, 2312],
        [9, 2, 64, 100, 0, 48, 2316],
        [8, 10, 42, 100, 12, 48, 2320],
      ];
      data.marks.push({kind: 'tempo', tick: 0, value: 120, text: '', offset: 0});
      const roll = layout.prepareRoll(data, 48, 17);
      const audio = fakeAudio();
      const player = new Player({makeAudio: () => audio});
      const rows = [
        {slot: 0, muted: false, volume_value: null, pan_value: null},
        {slot: 8, muted: false, volume_value: 127, pan_value: 0},
        {slot: 9, muted: true, volume_value: 64, pan_value: 127},
      ];
      const mix = mixer.startMix(rows);
      player.setMix(mixer.playerMix(rows, mix));
      player.play(roll, roll.notes);
      try {
        // All four within the 0.2 s from tick 0 that are started ahead; EXTRA
        // TRACK 2 muted.
        assert.deepEqual(Object.fromEntries(player.scheduledBySlot), {0: 1, 8: 2});
        assert.equal(player.scheduled, 3);
        // The kick a falling sine, the hat noise: no oscillator at a drum's pitch.
        const kinds = audio.started.map((n) => n.kind);
        assert.deepEqual(kinds.sort(), ['noise', 'oscillator', 'oscillator']);
        // Each track through its own gain and panner.
        assert.equal(player.trackNodes.get(8).gain.gain.value, 1);
        assert.equal(player.trackNodes.get(8).pan.pan.value, -1);
        assert.equal(player.trackNodes.get(0).gain.gain.value, 100 / 127);
        // Solo, while playing: the others' ways out fall silent at once.
        mix.get(8).solo = true;
        player.setMix(mixer.playerMix(rows, mix));
        assert.equal(player.trackNodes.get(0).gain.gain.value, 0);
        assert.equal(player.trackNodes.get(8).gain.gain.value, 1);
      } finally {
        player.stop();
      }
    });

test(
    'the player round a loop: the next lap\'s notes started ahead, the tick back at its start',
    () => {
      const data = randomRoll(0, 1);
      // A tick is 1/96 s at 120 BPM and 48 ticks a quarter; the loop [192,
      // 384) is 2 s, its notes at 192 (2 s) and 288 (3 s), the last held past
      // its end.
      data.notes = [
        [0, 1, 60, 100, 0, 48, 2308], [0, 1, 62, 100, 96, 144, 2312],
        [0, 1, 64, 100, 192, 240, 2316], [0, 1, 65, 100, 288, 432, 2320],
        [0, 1, 67, 100, 384, 432, 2324]
      ];
      data.marks.push({kind: 'tempo', tick: 0, value: 120, text: '', offset: 0});
      const roll = layout.prepareRoll(data, 48, 17);
      const audio = fakeAudio();
      const ticks = [];
      const player = new Player({makeAudio: () => audio, onTick: (t) => ticks.push(t)});
      // The tick told at audio time `time`, to a millionth.
      const at = (time) => {
        audio.currentTime = time;
        player.round();
        return Math.round(ticks[ticks.length - 1] * 1e6) / 1e6;
      };
      player.play(roll, roll.notes, 192, {from: 192, to: 384});
      try {
        // Tick 192 sounds at 5.1 s, so a lap starts every 2 s from there.
        assert.deepEqual(audio.started.map((o) => o.at), [5.1]);
        assert.equal(at(6.0), 278.4);
        assert.deepEqual(audio.started.map((o) => o.at), [5.1, 6.1]);
        // 0.3 s before the lap's end, the next lap's first note is started.
        assert.equal(at(6.85), 360);
        assert.deepEqual(audio.started.map((o) => o.at), [5.1, 6.1, 7.1]);
        // The tick told runs on to the loop's end at 7.1 s, and goes back
        // to its start as the next lap sounds.
        assert.equal(at(7.09), 383.04);
        assert.equal(at(7.15), 196.8);
        assert.equal(at(7.6), 240);
        assert.equal(at(8.0), 278.4);
        assert.deepEqual(audio.started.map((o) => o.at), [5.1, 6.1, 7.1, 8.1]);
        // Round and round: never the notes outside the loop, never stopped.
        for (let time = 8; time < 20; time += 0.04) {
          at(time);
        }
        assert.equal(player.playing, true);
        const starts = audio.started.map((o) => Math.round(o.at * 10) / 10);
        assert.deepEqual(
            starts.slice(0, 12),
            [5.1, 6.1, 7.1, 8.1, 9.1, 10.1, 11.1, 12.1, 13.1, 14.1, 15.1, 16.1]);
        assert.equal(player.scheduled, audio.started.length);
        assert.ok(ticks.every((t) => t >= 192 && t <= 384), String(ticks));
      } finally {
        player.stop();
      }
      assert.equal(player.playing, false);
    });

test(
    'the player round a loop and the mixer: every lap through the tracks\' gains, none of a silent one',
    () => {
      const data = randomRoll(0, 1);
      data.tracks = [
        {slot: 0, name: 'KBD TRACK', channel: 1}, {slot: 8, name: 'EXTRA TRACK 1', channel: 10},
        {slot: 9, name: 'EXTRA TRACK 2', channel: 2}
      ];
      // The loop [192, 384) is 2 s at 120 BPM and 48 ticks a quarter: in it
      // a key of slot 0 and a kick of slot 8 on each of its two beats, and a
      // key of slot 9, which is muted.
      data.notes = [
        [0, 1, 60, 100, 0, 48, 2308],  // before the loop
        [0, 1, 64, 100, 192, 240, 2312], [8, 10, 36, 100, 192, 216, 2316],
        [9, 2, 67, 100, 192, 240, 2320], [0, 1, 65, 100, 288, 336, 2324],
        [8, 10, 36, 100, 288, 312, 2328], [0, 1, 67, 100, 384, 432, 2332],  // after it
      ];
      data.marks.push({kind: 'tempo', tick: 0, value: 120, text: '', offset: 0});
      const roll = layout.prepareRoll(data, 48, 17);
      const audio = fakeAudio();
      const player = new Player({makeAudio: () => audio});
      const rows = [
        {slot: 0, muted: false, volume_value: 80, pan_value: 0},
        {slot: 8, muted: false, volume_value: 127, pan_value: 127},
        {slot: 9, muted: true, volume_value: 100, pan_value: 64},
      ];
      const mix = mixer.startMix(rows);
      player.setMix(mixer.playerMix(rows, mix));
      // The slot whose gain a started source's chain of nodes goes into; -1
      // for none.
      const slotOf = (source) => {
        for (let node = source; node; node = node.next) {
          for (const [slot, nodes] of player.trackNodes) {
            if (node === nodes.gain) {
              return slot;
            }
          }
        }
        return -1;
      };
      const startedBySlot = () => {
        const counts = {};
        for (const source of audio.started) {
          counts[slotOf(source)] = (counts[slotOf(source)] || 0) + 1;
        }
        return counts;
      };
      const roundsUntil = (time) => {
        for (; audio.currentTime < time; audio.currentTime += 0.04) {
          player.round();
        }
      };
      player.play(roll, roll.notes, 192, {from: 192, to: 384});
      try {
        // Laps sound from 5.1, 7.1 and 9.1 s, a beat at each second; by
        // 9.7 s the beats up to 10.0 s are started: five, a key and a kick
        // (one source) each.
        roundsUntil(9.7);
        assert.deepEqual(Object.fromEntries(player.scheduledBySlot), {0: 5, 8: 5});
        assert.deepEqual(startedBySlot(), {0: 5, 8: 5});
        assert.equal(player.trackNodes.get(0).gain.gain.value, 80 / 127);
        assert.equal(player.trackNodes.get(0).pan.pan.value, -1);
        assert.equal(player.trackNodes.get(8).pan.pan.value, 1);
        assert.equal(player.trackNodes.has(9), false);
        // The kit muted while it loops: its way out silent at once, and the
        // next laps' kicks not started; the keys go on, 10.1 s to 13.1 s.
        mix.get(8).mute = true;
        player.setMix(mixer.playerMix(rows, mix));
        assert.equal(player.trackNodes.get(8).gain.gain.value, 0);
        roundsUntil(13.7);
        assert.deepEqual(Object.fromEntries(player.scheduledBySlot), {0: 9, 8: 5});
        assert.deepEqual(startedBySlot(), {0: 9, 8: 5});
        assert.equal(player.playing, true);
      } finally {
        player.stop();
      }
    });

test(
    'the files handed out: the core\'s bytes under the tools\' names, the zip of them all',
    async () => {
      const fflate = process.env.BSQVIEW_FFLATE;
      const {zipSync, unzipSync} =
          await import(pathToFileURL(path.join(fflate, 'esm', 'index.mjs')).href);
      const midi = new Map([
        [0, Uint8Array.of(0x4d, 0x54, 0x68, 0x64, 0)], [5, Uint8Array.of(0x4d, 0x54, 0x68, 0x64, 5)]
      ]);
      const core = {
        midi: (n) => midi.get(n) || new Uint8Array(0),
        json: () => bytesOf('{"file": "SET1.BSQ"}\n'),
      };
      const opened = {
        stem: 'SET1',
        listing: bytesOf('\nKORG\n'),
        midiFiles: [{bseq: 0, name: 'SET1-0.mid'}, {bseq: 5, name: 'SET1-5.mid'}],
      };
      const out = takeOut(core, opened, zipSync);
      assert.deepEqual(out.midi(5), {name: 'SET1-5.mid', type: 'audio/midi', bytes: midi.get(5)});
      assert.equal(out.midi(1), null);
      assert.equal(out.json().name, 'SET1.json');
      assert.equal(out.listing().name, 'SET1.txt');
      assert.equal(out.listing().bytes, opened.listing);
      const zip = out.allMidi();
      assert.equal(zip.name, 'SET1-midi.zip');
      assert.deepEqual(
          {...unzipSync(zip.bytes)}, {'SET1-0.mid': midi.get(0), 'SET1-5.mid': midi.get(5)});
      // The same file gives the same zip.
      assert.deepEqual(out.allMidi().bytes, zip.bytes);
      assert.equal(takeOut(core, {...opened, midiFiles: []}, zipSync).allMidi(), null);
    });
