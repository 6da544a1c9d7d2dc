// The view of the world as the game streams it: a full frame, then what changed each frame.
// Records are merged field by field; "gone" drops ids from every section.

export type Rec = { [field: string]: any };
export const SECTIONS = ['things', 'colliders', 'canvases', 'texts', 'images', 'buttons'] as const;
export type Section = (typeof SECTIONS)[number];

export interface Sound { clip: string; source: string; p?: number[] }

export class ViewState {
  frame = -1;
  time = 0;
  scenes: string[] = [];
  screen: [number, number] = [1920, 1080];
  hud: Rec = {};
  sounds: Sound[] = [];
  sections: Record<Section, Map<string, Rec>> = {
    things: new Map(), colliders: new Map(), canvases: new Map(),
    texts: new Map(), images: new Map(), buttons: new Map(),
  };

  // False for a delta before any full frame: it cannot be merged into anything.
  apply(message: Rec): boolean {
    if (message.full) {
      for (const s of SECTIONS) this.sections[s].clear();
      this.hud = {};
    } else if (this.frame < 0) {
      return false;
    }
    if (typeof message.frame === 'number') this.frame = message.frame;
    if (typeof message.time === 'number') this.time = message.time;
    if (Array.isArray(message.scenes)) this.scenes = message.scenes;
    if (Array.isArray(message.screen) && message.screen.length === 2) this.screen = [message.screen[0], message.screen[1]];
    if (Array.isArray(message.gone))
      for (const id of message.gone) for (const s of SECTIONS) this.sections[s].delete(id);
    for (const s of SECTIONS) {
      const records = message[s];
      if (!records || typeof records !== 'object') continue;
      const into = this.sections[s];
      for (const [id, fields] of Object.entries(records as Rec)) {
        const had = into.get(id);
        if (had) Object.assign(had, fields);
        else into.set(id, { ...(fields as Rec) });
      }
    }
    if (message.hud && typeof message.hud === 'object') Object.assign(this.hud, message.hud);
    this.sounds = Array.isArray(message.sounds) ? message.sounds : [];
    return true;
  }

  get scene(): string { return this.scenes.length ? this.scenes[this.scenes.length - 1] : ''; }

  // The first thing of that kind that is on.
  find(kind: string): [string, Rec] | undefined {
    for (const entry of this.sections.things) if (entry[1].kind === kind && entry[1].on !== 0) return entry;
    return undefined;
  }
}
