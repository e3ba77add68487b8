// The player: a roll's notes sounded with Web Audio, a few tenths of a
// second ahead, on the tempo map's clock. It knows no page: it tells the
// tick it plays by `onTick` and that it stopped by `onStop`. The mixer's
// state comes as data (setMix()): each track through a gain and a stereo
// place of its own, silent when it does not sound; a note on channel 10 is
// a drum hit, sounded by the drum voice (drum_voice.js).

import {drumChannel} from './drum_names.js';
import {drumHit} from './drum_voice.js';
import {secondsAt, tickAt} from './tempo_map.js';

// A simple voice per track: a waveform, a filter and a loudness.
const voices = [
  {wave: 'triangle', cutoff: 6000, level: 0.22},
  {wave: 'sawtooth', cutoff: 1400, level: 0.12},
  {wave: 'square', cutoff: 2200, level: 0.1},
  {wave: 'sine', cutoff: 8000, level: 0.25},
  {wave: 'sawtooth', cutoff: 3000, level: 0.1},
  {wave: 'square', cutoff: 900, level: 0.14},
];
const chordVoice = {
  wave: 'sine',
  cutoff: 3000,
  level: 0.06
};

const ahead = 0.3;  // seconds scheduled ahead of the clock
const every = 40;   // ms between two rounds of scheduling
const lead = 0.1;   // seconds from play to the first tick

export class Player {
  // makeAudio() gives the AudioContext, made at the first play; onTick(tick)
  // is called every round while playing, onStop() once it stops.
  constructor({makeAudio, onTick = () => {}, onStop = () => {}}) {
    this.makeAudio = makeAudio;
    this.onTick = onTick;
    this.onStop = onStop;
    this.audio = null;
    this.playing = false;
    this.tick = 0;
    this.scheduled = 0;  // notes started since play
    this.sounding = new Set();
    this.timer = 0;
    this.mix = new Map();              // slot -> {gain, pan, audible} (mixer.js, playerMix())
    this.trackNodes = new Map();       // slot -> {gain, pan}: the tracks' way out, made at play
    this.scheduledBySlot = new Map();  // slot -> notes started since play
  }

  // Takes the mixer's state; the tracks already sounding follow it at once.
  setMix(mix) {
    this.mix = mix;
    for (const [slot, nodes] of this.trackNodes) {
      nodes.gain.gain.value = this.trackLevel(slot);
      nodes.pan.pan.value = this.mix.get(slot)?.pan ?? 0;
    }
  }

  trackLevel(slot) {
    const own = this.mix.get(slot);
    return !own ? 1 : own.audible ? own.gain : 0;
  }

  // The way out of the track of `slot`: its gain, then its pan.
  trackOut(slot) {
    if (!this.trackNodes.has(slot)) {
      const gain = this.audio.createGain();
      const pan = this.audio.createStereoPanner();
      gain.gain.value = this.trackLevel(slot);
      pan.pan.value = this.mix.get(slot)?.pan ?? 0;
      gain.connect(pan).connect(this.out);
      this.trackNodes.set(slot, {gain, pan});
    }
    return this.trackNodes.get(slot).gain;
  }

  // Lets go of the tracks' ways out of the last play.
  dropTracks() {
    for (const nodes of this.trackNodes.values()) {
      nodes.pan.disconnect();
    }
    this.trackNodes.clear();
    this.scheduledBySlot.clear();
  }

  // Plays `notes` of `roll` (prepareRoll()) from `fromTick`; with `loop`
  // ({from, to}, ticks), round the loop from its start once the tick gets
  // to its end, until stopped.
  play(roll, notes, fromTick = 0, loop = null) {
    this.stop();
    if (!this.audio) {
      this.audio = this.makeAudio();
      this.out = this.audio.createDynamicsCompressor();
      this.out.connect(this.audio.destination);
    }
    void this.audio.resume();
    this.roll = roll;
    this.notes = notes.filter((n) => n.start >= fromTick).sort((a, b) => a.start - b.start);
    this.loop = loop && loop.to > loop.from ? this.lapOf(notes, loop) : null;
    if (this.loop) {
      this.notes = this.notes.filter((n) => n.start < loop.to);
    }
    this.next = 0;
    this.scheduled = 0;
    this.dropTracks();
    this.tick = fromTick;
    // The clock: audio time at tick 0.
    this.zero = this.audio.currentTime + lead - secondsAt(roll.tempoMap, fromTick);
    this.lapZero = this.zero;  // the clock of the notes being started
    this.playing = true;
    this.round();
    this.timer = setInterval(() => this.round(), every);
  }

  // One round: the cursor's tick told, the notes of the next tenths of a
  // second started, and the end found.
  round() {
    const map = this.roll.tempoMap;
    if (this.loop) {
      this.lapAround();
    }
    const now = this.audio.currentTime - this.zero;
    this.tick = Math.max(this.tick, tickAt(map, now));
    if (this.loop) {
      this.tick = Math.min(this.tick, this.loop.to);
    }
    while (this.next < this.notes.length || (this.loop && this.nextLap())) {
      const note = this.notes[this.next];
      const on = secondsAt(map, note.start);
      if (this.lapZero + on > this.audio.currentTime + ahead) {
        break;
      }
      this.next++;
      const off = Math.max(on + 0.02, secondsAt(map, note.end));
      // In a loop, a note held past its end stops there, where the next lap begins.
      const until = this.loop ? Math.min(off, this.loop.seconds.to) : off;
      this.sound(note, this.lapZero + on, this.lapZero + until);
    }
    this.onTick(this.tick);
    const done = !this.loop && this.next >= this.notes.length && this.sounding.size === 0;
    if (done && this.tick > this.roll.end) {
      this.stop();
    }
  }

  // The notes of a lap of `loop`, by start, and its ends in seconds.
  lapOf(notes, loop) {
    const map = this.roll.tempoMap;
    return {
      ...loop,
      notes: notes.filter((n) => n.start >= loop.from && n.start < loop.to)
                 .sort((a, b) => a.start - b.start),
      seconds: {from: secondsAt(map, loop.from), to: secondsAt(map, loop.to)},
    };
  }

  // Once the notes up to the loop's end are started and its end is near,
  // the next lap's are started on a clock a lap later. True when it began.
  nextLap() {
    const {seconds} = this.loop;
    if (this.lapZero + seconds.to > this.audio.currentTime + ahead) {
      return false;
    }
    this.lapZero += seconds.to - seconds.from;
    this.notes = this.loop.notes;
    this.next = 0;
    return true;
  }

  // The cursor's clock goes round when the audio's time gets to the lap
  // being started: the tick told goes back to the loop's start.
  lapAround() {
    if (this.lapZero !== this.zero &&
        this.audio.currentTime >= this.lapZero + this.loop.seconds.from) {
      this.zero = this.lapZero;
      this.tick = this.loop.from;
    }
  }

  sound(note, on, off) {
    const own = this.mix.get(note.slot);
    if (own && !own.audible) {
      return;  // muted, or not soloed while another is: nothing scheduled
    }
    this.scheduledBySlot.set(note.slot, (this.scheduledBySlot.get(note.slot) || 0) + 1);
    if (note.channel === drumChannel) {
      const begin = Math.max(on, this.audio.currentTime);
      for (const source of drumHit(
               this.audio, note.pitch, note.velocity, begin, this.trackOut(note.slot))) {
        this.sounding.add(source);
        source.onended = () => this.sounding.delete(source);
      }
      this.scheduled++;
      return;
    }
    const audio = this.audio;
    const track = this.roll.trackOfSlot.get(note.slot);
    const voice =
        note.slot === this.roll.chordsSlot ? chordVoice : voices[track.index % voices.length];
    const oscillator = audio.createOscillator();
    const filter = audio.createBiquadFilter();
    const gain = audio.createGain();
    oscillator.type = voice.wave;
    oscillator.frequency.value = 440 * Math.pow(2, (note.pitch - 69) / 12);
    filter.type = 'lowpass';
    filter.frequency.value = voice.cutoff;
    const level = voice.level * (note.velocity / 127);
    const begin = Math.max(on, audio.currentTime);
    gain.gain.setValueAtTime(0, begin);
    gain.gain.linearRampToValueAtTime(level, begin + 0.005);
    gain.gain.setTargetAtTime(level * 0.6, begin + 0.005, 0.15);
    gain.gain.setTargetAtTime(0, off, 0.03);
    oscillator.connect(filter).connect(gain).connect(this.trackOut(note.slot));
    oscillator.start(begin);
    oscillator.stop(off + 0.25);
    this.sounding.add(oscillator);
    this.scheduled++;
    oscillator.onended = () => this.sounding.delete(oscillator);
  }

  stop() {
    if (!this.playing) {
      return;
    }
    this.playing = false;
    clearInterval(this.timer);
    for (const oscillator of this.sounding) {
      try {
        oscillator.stop();
      } catch (e) {
        // not started yet or already stopped: nothing sounds
      }
    }
    this.sounding.clear();
    this.onStop();
  }
}
