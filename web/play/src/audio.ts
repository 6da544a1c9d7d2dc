// The game's sound events played through Web Audio from the clips that ship with the page. A
// clip of the game's is matched to ours by its name ("door_open" plays "door"); one that
// matches none plays the soft blip. Browsers start audio only after a gesture, so the context
// is made on the first one; the mute button's choice is kept in the browser.
import { Sound } from './view';

const MATCHES: [RegExp, string][] = [
  [/door|locker|drawer|creak/i, 'door'],
  [/reload|magazine/i, 'reload'],
  [/shot|shoot|fire|gun/i, 'shot'],
  [/zombie|groan|enemy/i, 'zombie'],
  [/ghost|scare|apparition|scream|jump/i, 'scare'],
  [/find|pick|item|teddy|origami|coin|prize|get/i, 'find'],
  [/damage|hurt|hit|pain/i, 'hurt'],
  [/click|button|ui|select|tap/i, 'click'],
];
// Long pieces (a scene's music) are left out: the clips are all short effects.
const SKIPPED = /music|bgm|ambien|loop/i;

export function clipFor(name: string): string | undefined {
  if (SKIPPED.test(name)) return undefined;
  for (const [pattern, clip] of MATCHES) if (pattern.test(name)) return clip;
  return 'blip';
}

export class Audio {
  private context?: AudioContext;
  private gain?: GainNode;
  private buffers = new Map<string, AudioBuffer>();
  muted = localStorage.getItem('mirewind-muted') === '1';
  played: string[] = [];  // the clips played, for a test to read

  start() {
    if (this.context) return;
    try {
      this.context = new AudioContext();
    } catch {
      return;
    }
    this.gain = this.context.createGain();
    this.gain.gain.value = this.muted ? 0 : 0.8;
    this.gain.connect(this.context.destination);
    void this.load();
  }

  private async load() {
    try {
      const names: string[] = await (await fetch('sounds/index.json')).json();
      for (const name of names) {
        const bytes = await (await fetch(`sounds/${name}.wav`)).arrayBuffer();
        this.buffers.set(name, await this.context!.decodeAudioData(bytes));
      }
    } catch {
      // No sound is no reason to stop the page.
    }
  }

  setMuted(muted: boolean) {
    this.muted = muted;
    localStorage.setItem('mirewind-muted', muted ? '1' : '0');
    if (this.gain) this.gain.gain.value = muted ? 0 : 0.8;
  }

  play(sounds: Sound[]) {
    for (const sound of sounds) {
      const clip = clipFor(sound.clip);
      if (!clip) continue;
      this.played.push(clip);
      if (this.played.length > 100) this.played.shift();
      const buffer = this.buffers.get(clip);
      if (!this.context || !this.gain || !buffer || this.muted) continue;
      const node = this.context.createBufferSource();
      node.buffer = buffer;
      node.connect(this.gain);
      node.start();
    }
  }
}
