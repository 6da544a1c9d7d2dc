// The page's sound clips, synthesised: short mono 16-bit WAV files made from a few oscillators
// and noise with envelopes, so that no recording has to ship with the game. Each clip is the
// same bytes on every build (the noise comes from a fixed-seed generator).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const RATE = 22050;

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296 * 2 - 1;
  };
}

// `seconds` of samples from f(t, noise) in -1..1.
function render(seconds, f, seed = 1) {
  const noise = random(seed);
  const samples = new Float32Array(Math.round(seconds * RATE));
  for (let i = 0; i < samples.length; ++i) samples[i] = f(i / RATE, noise);
  return samples;
}

const decay = (t, rate) => Math.exp(-t * rate);
const sine = (t, hz) => Math.sin(2 * Math.PI * hz * t);

const clips = {
  // A short tick for the interface.
  click: () => render(0.05, (t) => sine(t, 1800) * decay(t, 90) * 0.5),
  // A creak: a low tone sliding down, rough with noise.
  door: () => render(0.6, (t, n) => (sine(t, 180 - 90 * t) * 0.6 + n() * 0.25) *
    Math.min(1, t * 30) * decay(t, 4), 2),
  // A find: two rising notes.
  find: () => render(0.35, (t) => sine(t, t < 0.12 ? 880 : 1320) * decay(t % 0.12, 12) * 0.5),
  // A shot: a burst of noise with a thump under it.
  shot: () => render(0.3, (t, n) => (n() * decay(t, 25) + sine(t, 90) * decay(t, 15)) * 0.7, 3),
  // A reload: two clicks of metal.
  reload: () => render(0.4, (t, n) => (t < 0.05 || (t > 0.25 && t < 0.3) ? n() * 0.6 : 0) *
    decay(t % 0.25, 60), 4),
  // A groan: a low, wavering voice.
  zombie: () => render(0.9, (t, n) => (sine(t, 95 + 12 * sine(t, 5)) * 0.5 + n() * 0.08) *
    Math.min(1, t * 6) * decay(t, 2.5), 5),
  // A scare: a shrill swell.
  scare: () => render(0.8, (t, n) => (sine(t, 600 + 900 * t) * 0.35 + n() * 0.15) *
    Math.min(1, t * 8) * decay(t, 3), 6),
  // A hit taken: a dull low blow.
  hurt: () => render(0.35, (t, n) => (sine(t, 60) * 0.7 + n() * 0.2) * decay(t, 10), 7),
  // Anything else the game starts: a soft blip.
  blip: () => render(0.12, (t) => sine(t, 660) * decay(t, 30) * 0.4),
};

function wav(samples) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((s, i) => data.writeInt16LE(Math.round(Math.max(-1, Math.min(1, s)) * 32767), i * 2));
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(RATE, 24);
  head.writeUInt32LE(RATE * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

export function writeSounds(folder) {
  mkdirSync(folder, { recursive: true });
  for (const [name, make] of Object.entries(clips)) writeFileSync(join(folder, `${name}.wav`), wav(make()));
  writeFileSync(join(folder, 'index.json'), JSON.stringify(Object.keys(clips)));
}
