// The drum voice: a General MIDI drum note sounded with noise and
// oscillators, a short hit of its kind (mixer.js, drumKind()): kick, snare,
// tom, hi-hat, cymbal, or a click for the rest. It knows no page.

import {drumKind} from './mixer.js';

// Half a second of white noise, made once for each audio context.
const noises = new WeakMap();
function noise(audio) {
  if (!noises.has(audio)) {
    const buffer = audio.createBuffer(1, Math.round(audio.sampleRate * 0.5), audio.sampleRate);
    const data = buffer.getChannelData(0);
    let seed = 1;
    for (let i = 0; i < data.length; i++) {
      seed = (seed * 1103515245 + 12345) >>> 0;  // the same noise each time
      data[i] = seed / 0x80000000 - 1;
    }
    noises.set(audio, buffer);
  }
  return noises.get(audio);
}

// A loudness that falls from `level` at `at` to nothing in about `decay`
// seconds.
function envelope(audio, at, level, decay) {
  const gain = audio.createGain();
  gain.gain.setValueAtTime(0, at);
  gain.gain.linearRampToValueAtTime(level, at + 0.002);
  gain.gain.setTargetAtTime(0, at + 0.002, decay / 4);
  return gain;
}

// Noise through a filter of `type` at `frequency`.
function noiseSource(audio, at, level, decay, type, frequency, out) {
  const source = audio.createBufferSource();
  source.buffer = noise(audio);
  source.loop = true;
  const filter = audio.createBiquadFilter();
  filter.type = type;
  filter.frequency.value = frequency;
  source.connect(filter).connect(envelope(audio, at, level, decay)).connect(out);
  source.start(at);
  source.stop(at + decay * 1.5);
  return source;
}

// An oscillator of `wave` falling from `high` to `low` Hz.
function toneSource(audio, at, level, decay, wave, high, low, out) {
  const oscillator = audio.createOscillator();
  oscillator.type = wave;
  oscillator.frequency.setValueAtTime(high, at);
  oscillator.frequency.exponentialRampToValueAtTime(low, at + decay * 0.5);
  oscillator.connect(envelope(audio, at, level, decay)).connect(out);
  oscillator.start(at);
  oscillator.stop(at + decay * 1.5);
  return oscillator;
}

// Starts the hit of drum note `pitch` at `velocity` at audio time `at`,
// into `out`; yields its sources, so that a stop can end them.
export function drumHit(audio, pitch, velocity, at, out) {
  const level = 0.5 * (velocity / 127);
  switch (drumKind(pitch)) {
    case 'kick':
      return [toneSource(audio, at, level, 0.3, 'sine', 150, 45, out)];
    case 'snare':
      return [
        noiseSource(audio, at, level * 0.7, 0.18, 'highpass', 1200, out),
        toneSource(audio, at, level * 0.5, 0.1, 'triangle', 220, 160, out),
      ];
    case 'tom': {
      const low = 70 + (pitch - 41) * 12;  // 41 the lowest, 50 the highest
      return [toneSource(audio, at, level, 0.28, 'sine', low * 1.6, low, out)];
    }
    case 'hat':
      return [noiseSource(
          audio, at, level * 0.4, pitch === 46 ? 0.3 : 0.06, 'highpass', 7000, out)];
    case 'cymbal':
      return [noiseSource(audio, at, level * 0.35, 1.0, 'highpass', 5000, out)];
    default:
      return [toneSource(audio, at, level * 0.3, 0.03, 'square', 1500, 1000, out)];
  }
}
