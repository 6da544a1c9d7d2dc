// The stage from above: +X to the right, +Z up the screen, centred on the player. The floor and
// the walls come from the colliders; what moves from the things, each kind in its own mark.
import { Rec, ViewState } from './view';

export const PLAYER_COLOUR = '#29e6ff';

const KIND_COLOUR: Record<string, string> = {
  zombie: '#e0433a', ghost: '#c9b8ff', apparition: '#f2f2ff', door: '#c58b4a', drawer: '#a8743d',
  locker: '#7d8ea8', hotspot: '#ffd84a', camera: '#6fa0ff', gun: '#dddddd', mark: '#555555',
};
const ZONE_COLOUR: Record<string, string> = {
  ItemTeddy: '#d99a5b', ItemOrigami: '#f07fc0', ItemAmmo: '#e8e05a',
};

export class MapView {
  private ctx: CanvasRenderingContext2D;
  private centre: [number, number] = [0, 0];
  private scale = 30;  // CSS pixels a metre

  constructor(private canvas: HTMLCanvasElement) {
    this.ctx = canvas.getContext('2d')!;
  }

  // Where a world point is drawn, in CSS pixels of the window.
  project(x: number, z: number): [number, number] {
    const w = this.canvas.clientWidth, h = this.canvas.clientHeight;
    return [w / 2 + (x - this.centre[0]) * this.scale, h / 2 - (z - this.centre[1]) * this.scale];
  }

  draw(view: ViewState): boolean {
    const canvas = this.canvas, ctx = this.ctx;
    const ratio = window.devicePixelRatio || 1;
    const w = canvas.clientWidth, h = canvas.clientHeight;
    if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(h * ratio)) {
      canvas.width = Math.round(w * ratio);
      canvas.height = Math.round(h * ratio);
    }
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.fillStyle = '#0b0d12';
    ctx.fillRect(0, 0, w, h);
    const player = view.find('player');
    if (!player && view.sections.colliders.size === 0) return false;
    this.scale = Math.max(12, Math.min(w, h) / 20);
    const feet = player ? player[1].p[1] : 0;
    if (player) this.centre = [player[1].p[0], player[1].p[2]];

    // The floor first, then the walls over it, then the trigger volumes' outlines.
    for (const pass of ['floor', 'wall', 'trigger']) {
      for (const c of view.sections.colliders.values()) {
        if (c.on === 0 || !c.lo || !c.hi) continue;
        const kind = c.trigger ? 'trigger' : c.hi[1] <= feet + 0.3 ? 'floor' : 'wall';
        if (kind !== pass) continue;
        if (kind === 'trigger') {
          ctx.strokeStyle = 'rgba(120, 200, 140, .35)';
          ctx.setLineDash([4, 4]);
          this.strokeBox(c.lo, c.hi);
          ctx.setLineDash([]);
        } else {
          ctx.fillStyle = kind === 'floor' ? '#1b2130' : '#5a6275';
          this.fillBox(c.lo, c.hi);
        }
      }
    }
    for (const t of view.sections.things.values()) {
      if (t.on === 0 || t.canvas || !t.p || t.kind === 'player') continue;
      this.thing(t);
    }
    if (player) this.marker(player[1], PLAYER_COLOUR, 0.45);
    return true;
  }

  private thing(t: Rec) {
    const ctx = this.ctx, st = t.st || {};
    switch (t.kind) {
      case 'zombie':
        this.marker(t, st.dead ? '#5a2420' : KIND_COLOUR.zombie, 0.4);
        return;
      case 'ghost':
      case 'apparition':
        if (t.kind === 'apparition' && st.visible === 0) return;
        this.marker(t, KIND_COLOUR[t.kind], 0.4);
        return;
      case 'door':
      case 'drawer':
      case 'locker': {
        const open = (st.openness ?? st.open ?? st.opened ?? 0) > 0.5;
        ctx.fillStyle = open ? '#3c5f3a' : KIND_COLOUR[t.kind];
        this.square(t.p[0], t.p[2], 0.5);
        return;
      }
      case 'hotspot': {
        const [x, y] = this.project(t.p[0], t.p[2]);
        ctx.strokeStyle = 'rgba(255, 216, 74, .5)';
        ctx.beginPath();
        ctx.arc(x, y, Math.max(3, (st.radius ?? 1) * this.scale), 0, Math.PI * 2);
        ctx.stroke();
        return;
      }
      case 'zone': {
        const colour = ZONE_COLOUR[t.name] ?? (/exit/i.test(t.name) ? '#5fe07a' : '');
        if (!colour || st.runs === 0) return;
        ctx.fillStyle = colour;
        this.square(t.p[0], t.p[2], 0.35);
        return;
      }
      case 'mark':
        ctx.fillStyle = KIND_COLOUR.mark;
        this.square(t.p[0], t.p[2], 0.08);
        return;
      default:
        return;
    }
  }

  // A round mark with a line to where it faces.
  private marker(t: Rec, colour: string, radius: number) {
    const ctx = this.ctx;
    const [x, y] = this.project(t.p[0], t.p[2]);
    const r = Math.max(4, radius * this.scale);
    ctx.fillStyle = colour;
    ctx.beginPath();
    ctx.arc(x, y, r, 0, Math.PI * 2);
    ctx.fill();
    const yaw = ((t.yaw ?? 0) * Math.PI) / 180;
    ctx.strokeStyle = colour;
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.moveTo(x, y);
    ctx.lineTo(x + Math.sin(yaw) * r * 2, y - Math.cos(yaw) * r * 2);
    ctx.stroke();
    ctx.lineWidth = 1;
  }

  private square(x: number, z: number, half: number) {
    const [a, b] = this.project(x - half, z + half);
    const side = Math.max(3, half * 2 * this.scale);
    this.ctx.fillRect(a, b, side, side);
  }

  private fillBox(lo: number[], hi: number[]) {
    const [a, b] = this.project(lo[0], hi[2]);
    const [c, d] = this.project(hi[0], lo[2]);
    this.ctx.fillRect(a, b, Math.max(1, c - a), Math.max(1, d - b));
  }

  private strokeBox(lo: number[], hi: number[]) {
    const [a, b] = this.project(lo[0], hi[2]);
    const [c, d] = this.project(hi[0], lo[2]);
    this.ctx.strokeRect(a, b, c - a, d - b);
  }
}
