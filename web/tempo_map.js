// The tempo map of a BSEQ: seconds from tick 0 by the conductor's tempos,
// and back, as a player of bsq2mid's file counts them.

import {firstFailing} from './sorted.js';

// The tempo marks of a roll ({kind: 'tempo', tick, value: BPM}) as a map:
// [{tick, bpm, seconds}] in tick order, from tick 0 on. Of two tempos at one
// tick the later stands, as in the MIDI file; before the first, 120 BPM, a
// MIDI file's tempo until it sets one.
export function makeTempoMap(marks, ticksPerQuarter) {
  const tempos = marks.filter((m) => m.kind === 'tempo').sort((a, b) => a.tick - b.tick);
  const map = [];
  for (const t of tempos) {
    if (map.length && map[map.length - 1].tick === t.tick) {
      map[map.length - 1].bpm = t.value;
    } else {
      map.push({tick: t.tick, bpm: t.value, seconds: 0});
    }
  }
  if (!map.length || map[0].tick !== 0) {
    map.unshift({tick: 0, bpm: 120, seconds: 0});
  }
  for (let i = 1; i < map.length; i++) {
    const before = map[i - 1];
    map[i].seconds =
        before.seconds + ((map[i].tick - before.tick) * 60) / (before.bpm * ticksPerQuarter);
  }
  map.ticksPerQuarter = ticksPerQuarter;
  return map;
}

// The last entry of the map at or before `key` of `field`; the first when
// the key comes before it.
function standing(map, field, key) {
  return map[Math.max(0, firstFailing(0, map.length, (i) => map[i][field] <= key) - 1)];
}

// The seconds from tick 0 to `tick`.
export function secondsAt(map, tick) {
  const t = standing(map, 'tick', tick);
  return t.seconds + ((tick - t.tick) * 60) / (t.bpm * map.ticksPerQuarter);
}

// The tick that sounds `seconds` after tick 0.
export function tickAt(map, seconds) {
  const t = standing(map, 'seconds', seconds);
  return t.tick + ((seconds - t.seconds) * t.bpm * map.ticksPerQuarter) / 60;
}

// The tempo that stands at `tick`, in BPM.
export function bpmAt(map, tick) {
  return standing(map, 'tick', tick).bpm;
}
