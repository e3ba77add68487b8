// The page's modules that know no page, under node --test: the sorted
// search that every lookup of the page goes through, and the page's state,
// on a core that counts what it is asked for.
//
//   node --test page_test.mjs   with BSQVIEW_SOURCE set
import assert from 'node:assert/strict';
import path from 'node:path';
import {test} from 'node:test';
import {pathToFileURL} from 'node:url';

const source = path.resolve(process.env.BSQVIEW_SOURCE || '../..');
const module = (name) => import(pathToFileURL(path.join(source, 'web', name)).href);
const {firstFailing, lastAtOrBefore} = await module('sorted.js');
const {notesByTrack, notesInView, pitchSpan, prepareRoll, shorten, startOrder} =
    await module('roll_layout.js');
const pageState = await module('page_state.js');

// ---- the sorted search ----------------------------------------------------

test('lastAtOrBefore: the last at or before the value, among equal ones too', () => {
  const arrays = [
    [],
    [5],
    [3, 3, 3],
    [0, 1, 1, 2, 2, 2, 7, 9, 9],
    new Uint32Array([10, 20, 30, 40]),
    new Float64Array([-2.5, -1, 0.5, 0.5, 4]),
  ];
  for (const array of arrays) {
    const values = [...array].flatMap((v) => [v - 0.5, v, v + 0.5]).concat([-100, 100]);
    for (const value of values) {
      let expected = -1;
      array.forEach((v, i) => {
        if (v <= value) {
          expected = i;
        }
      });
      assert.equal(lastAtOrBefore(array, value), expected, `${[...array]} at ${value}`);
    }
  }
});

test('lastAtOrBefore: only the first `count` of the array are looked at', () => {
  const array = new Uint32Array([0, 16, 32, 48, 64, 0, 0]);  // a buffer's unused end
  assert.equal(lastAtOrBefore(array, 64, 5), 4);
  assert.equal(lastAtOrBefore(array, 1000, 5), 4);
  assert.equal(lastAtOrBefore(array, 47, 5), 2);
  assert.equal(lastAtOrBefore(array, 48, 4), 3);
  assert.equal(lastAtOrBefore(array, 48, 3), 2);
  assert.equal(lastAtOrBefore(array, 5, 0), -1);
});

test('firstFailing: the first of the range where the test fails, in log2 of its length', () => {
  // from, to, where the test starts failing -> the index found
  const cases = [
    [0, 0, 0, 0],
    [0, 1, 0, 0],
    [0, 1, 1, 1],
    [0, 10, 4, 4],
    [0, 10, 10, 10],
    [0, 10, 0, 0],
    [3, 9, 5, 5],
    [3, 9, 1, 3],   // fails before the range: its start
    [3, 9, 20, 9],  // holds past it: its end
    [7, 7, 0, 7],
  ];
  for (const [from, to, fails, found] of cases) {
    const asked = [];
    const holds = (i) => {
      asked.push(i);
      return i < fails;
    };
    assert.equal(firstFailing(from, to, holds), found, `[${from}, ${to}) failing at ${fails}`);
    assert.ok(asked.every((i) => i >= from && i < to), `asked ${asked} outside [${from}, ${to})`);
  }
  for (const length of [1, 2, 3, 1000, 1 << 20]) {
    let asked = 0;
    firstFailing(0, length, (i) => {
      asked++;
      return i < length / 3;
    });
    assert.ok(asked <= Math.ceil(Math.log2(length + 1)), `${asked} asked of ${length}`);
  }
});

test('shorten: the longest start that fits with its ellipsis, spaces before it dropped', () => {
  const measure = (text) => 6 * text.length;  // the ellipsis too: 6 px
  const text = 'abcdefghij';
  assert.equal(shorten(text, 60, measure), text);  // whole, exactly at its width
  assert.equal(shorten(text, 59, measure), 'abcdefgh\u2026');
  for (let kept = 1; kept < text.length - 1; kept++) {
    const width = 6 * (kept + 1);
    assert.equal(shorten(text, width, measure), text.slice(0, kept) + '\u2026', `${width} px`);
    assert.equal(
        shorten(text, width - 1, measure), kept > 1 ? text.slice(0, kept - 1) + '\u2026' : '',
        `${width - 1} px`);
  }
  assert.equal(shorten(text, 6, measure), '');  // the ellipsis alone fills it
  assert.equal(shorten('ab   cdef', 30, measure), 'ab\u2026');
  assert.equal(shorten('ab   cdef', 47, measure), 'ab   c\u2026');
});

// ---- the roll's notes ----------------------------------------------------

test('startOrder: by start, equal starts in the core\'s order; reach the latest end so far', () => {
  const starts = Uint32Array.of(96, 0, 48, 0, 96, 48, 0);
  const ends = Uint32Array.of(100, 500, 60, 10, 97, 49, 20);
  const {byStart, reach} = startOrder(starts, ends);
  assert.deepEqual([...byStart], [1, 3, 6, 2, 5, 0, 4]);
  assert.deepEqual([...reach], [500, 500, 500, 500, 500, 500, 500]);
  const rising = startOrder(Uint32Array.of(30, 10, 20), Uint32Array.of(35, 12, 40));
  assert.deepEqual([...rising.byStart], [1, 2, 0]);
  assert.deepEqual([...rising.reach], [12, 40, 40]);
  assert.deepEqual([...startOrder(new Uint32Array(0), new Uint32Array(0)).byStart], []);
});

test('pitchSpan: two rows past the notes, within 0 to 127; C3 to C5 for none', () => {
  const cases = [
    [[], 48, 72],
    [[60], 58, 62],
    [[0, 127], 0, 127],
    [[1, 126], 0, 127],
    [[2, 125], 0, 127],
    [[3, 124], 1, 126],
    [[64, 40, 70], 38, 72],
  ];
  for (const [pitches, low, high] of cases) {
    assert.deepEqual(pitchSpan(Uint32Array.from(pitches)), {low, high}, `${pitches}`);
  }
});

// A roll of `count` notes on three tracks, from a fixed seed.
function seededRoll(count) {
  let seed = 11;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const notes = [];
  for (let i = 0; i < count; i++) {
    const start = random(2000);
    notes.push(
        [[4, 0, 9][random(3)], 1, 40 + random(40), 90, start, start + random(300), 2308 + 4 * i]);
  }
  const tracks = [0, 4, 9].map((slot) => ({slot, name: `T${slot}`, channel: 1}));
  return prepareRoll({end: 2400, bars: [0], tracks, notes, marks: []}, 48, 17);
}

test(
    'notesByTrack: each note in view once, a track\'s together, each in its order by start', () => {
      const roll = seededRoll(300);
      for (const [first, last] of [[0, 2400], [500, 700], [1999, 1999], [3000, 4000]]) {
        const {from, to} = notesInView(roll, first, last);
        const {counts, order} = notesByTrack(roll, from, to);
        assert.equal(counts.length, roll.tracks.length + 1);
        assert.equal(counts[0], 0);
        assert.equal(counts[roll.tracks.length], to - from);
        assert.deepEqual(
            [...order].sort((a, b) => a - b),
            [...roll.byStart.slice(from, to)].sort((a, b) => a - b));
        for (let t = 0; t < roll.tracks.length; t++) {
          const own = [...roll.byStart.slice(from, to)].filter((i) => roll.trackOf[i] === t);
          assert.deepEqual(
              [...order.slice(counts[t], counts[t + 1])], own, `[${first}, ${last}] track ${t}`);
        }
      }
    });

// ---- the page's state -----------------------------------------------------

// A core with BSEQs 0 and 2 used, each with one track, which counts the
// rolls and the mixers' rows asked of it.
function countingCore() {
  const asked = {roll: [], mixer: []};
  const used = new Set([0, 2]);
  return {
    asked,
    division: 48,
    chordsSlot: 17,
    roll(n) {
      asked.roll.push(n);
      if (!used.has(n)) {
        return null;
      }
      return {
        end: 192,
        bars: [0],
        tracks: [{slot: 3, name: 'BASS', channel: 2}],
        notes: [[3, 2, 40 + n, 100, 0, 48, 0x904]],
        marks: [],
      };
    },
    midi: (n) => Uint8Array.of(n),
    mixer(n) {
      asked.mixer.push(n);
      return used.has(n) ? [{slot: 3, name: 'BASS', muted: n === 2}] : null;
    },
  };
}

const bseqs = (used) => Array.from(
    {length: 10}, (_, number) => ({number, name: `B${number}`, used: used.includes(number)}));

function opened(used = [0, 2], listing = Uint8Array.of(0x41, 0xC4, 10, 0x80, 10)) {
  return {
    name: 'a.bsq',
    status: 0,
    message: '',
    listing,
    listed: [],
    bseqs: bseqs(used),
    midiFiles: used.map((bseq) => ({bseq, name: `a-${bseq}.mid`})),
    stem: 'a',
  };
}

function openedState() {
  const state = pageState.makeState();
  state.core = countingCore();
  pageState.takeFile(state, opened(), () => new Uint8Array(0));
  return state;
}

test('the state: each roll and each mixer\'s rows asked of the core once', () => {
  const state = openedState();
  const {asked} = state.core;
  const first = pageState.rollOf(state, 0);
  assert.equal(first.count, 1);
  assert.equal(first.pitches[0], 40);
  assert.equal(pageState.rollOf(state, 0), first);
  assert.equal(pageState.rollOf(state, 1), null);
  assert.equal(pageState.rollOf(state, 1), null);
  assert.equal(pageState.rollOf(state, -1), null);
  assert.equal(pageState.rollOf(state, 2).pitches[0], 42);
  assert.deepEqual(asked.roll, [0, 1, 2]);  // none for -1, none twice
  assert.equal(pageState.mixerRowsOf(state, 2), pageState.mixerRowsOf(state, 2));
  assert.equal(pageState.mixerRowsOf(state, 5), null);
  assert.equal(pageState.mixerRowsOf(state, 5), null);
  assert.deepEqual(asked.mixer, [2, 5]);
});

test('the state: what is shown follows `shown`, none before a BSEQ is shown', () => {
  const state = openedState();
  assert.equal(state.shown, -1);
  assert.equal(pageState.shownRoll(state), null);
  assert.equal(pageState.shownMixerRows(state), null);
  assert.equal(pageState.shownMix(state).size, 0);
  state.shown = 2;
  assert.equal(pageState.shownRoll(state), pageState.rollOf(state, 2));
  assert.equal(pageState.shownMixerRows(state), pageState.mixerRowsOf(state, 2));
  // BSEQ 2's track starts muted by its record; the switches are kept.
  assert.deepEqual(pageState.shownMix(state).get(3), {mute: true, solo: false});
  pageState.shownMix(state).get(3).solo = true;
  assert.equal(pageState.mixOf(state, 2).get(3).solo, true);
  state.shown = 1;  // not used: no rows, no switches
  assert.equal(pageState.shownMix(state).size, 0);
  assert.deepEqual(state.core.asked.mixer, [2, 1]);
});

test('the state: a map places the rolls anew, keeping the switches; a file starts afresh', () => {
  const state = openedState();
  const roll = pageState.rollOf(state, 0);
  pageState.mixOf(state, 0).get(3).mute = true;
  state.map = {name: 'MAP'};
  state.mapMessage = 'MAP: not used';
  const rows = pageState.mixerRowsOf(state, 0);
  pageState.forgetPlacing(state);
  assert.notEqual(pageState.rollOf(state, 0), roll);
  assert.notEqual(pageState.mixerRowsOf(state, 0), rows);
  assert.equal(pageState.mixOf(state, 0).get(3).mute, true);
  assert.deepEqual(state.core.asked.roll, [0, 0]);
  assert.deepEqual(state.core.asked.mixer, [0, 0]);
  state.shown = 0;
  assert.equal(pageState.listingText(state), 'A\xC4\n\x80\n');
  pageState.takeFile(state, opened([2], Uint8Array.of(0xFF)), () => new Uint8Array(0));
  assert.equal(state.shown, -1);
  assert.equal(state.mapMessage, '');
  assert.deepEqual(state.map, {name: 'MAP'});  // the map in use stays in use
  assert.equal(pageState.mixOf(state, 0).get(3).mute, false);
  assert.equal(state.index.lineCount, 1);
  assert.deepEqual(
      state.files.midi(2), {name: 'a-2.mid', type: 'audio/midi', bytes: Uint8Array.of(2)});
  assert.equal(state.files.midi(0), null);
  assert.equal(pageState.listingText(state), '\xFF');
});

test('the state: ] and [ step through the used BSEQs, round the ends', () => {
  const state = pageState.makeState();
  assert.equal(pageState.stepUsed(state, 1), -1);  // no file
  state.core = countingCore();
  pageState.takeFile(state, opened([1, 4, 7]), () => new Uint8Array(0));
  // shown, by -> the BSEQ stepped to
  const cases = [[4, 1, 7], [4, -1, 1], [7, 1, 1], [1, -1, 7], [1, 1, 4], [-1, 1, 1]];
  for (const [shown, by, to] of cases) {
    state.shown = shown;
    assert.equal(pageState.stepUsed(state, by), to, `${shown} by ${by}`);
  }
  pageState.takeFile(state, opened([]), () => new Uint8Array(0));
  assert.equal(pageState.stepUsed(state, 1), -1);
  assert.equal(pageState.stepUsed(state, -1), -1);
});

test(
    'the state: a track\'s channels, the one it starts on first, for the legend and the mixer',
    () => {
      const state = pageState.makeState();
      // Slot 7 starts on its own 6 and plays on 10, then on 6; slot 8 starts
      // on 10 with a drum kit and plays there only; slot 9 starts on 10, a
      // PROGRAM event moves it to its own 8 and another back; slot 3 has no
      // notes.
      state.core = {
        division: 48,
        chordsSlot: 17,
        roll: (n) => n !== 0 ? null : ({
          end: 960,
          bars: [0],
          tracks: [7, 8, 9].map((slot) => ({slot, name: `T${slot}`, channel: 10})),
          notes: [
            [7, 10, 36, 100, 0, 24, 0x904], [7, 10, 38, 100, 96, 120, 0x908],
            [7, 6, 60, 90, 384, 480, 0x910], [8, 10, 42, 80, 0, 24, 0x920],
            [9, 8, 64, 90, 192, 288, 0x930], [9, 10, 36, 90, 480, 500, 0x934]
          ],
          marks: [],
        }),
        mixer: (n) => n !== 0 ?
            null :
            [[7, 6], [8, 10], [9, 10], [3, 2]].map(
                ([slot, channel]) => ({slot, name: `T${slot}`, channel, muted: false})),
      };
      pageState.takeFile(state, opened([0]), () => new Uint8Array(0));
      const cases = [
        [7, [6, 10], '6\u219210'], [8, [10], '10'], [9, [10, 8], '10\u21928'], [3, [2], '2'],
        [5, [], '']
      ];
      for (const [slot, channels, text] of cases) {
        assert.deepEqual(pageState.trackChannels(state, 0, slot), channels, `slot ${slot}`);
        assert.equal(pageState.channelText(channels), text);
      }
      assert.deepEqual(pageState.trackChannels(state, 1, 7), []);  // BSEQ 1 not used
    });
