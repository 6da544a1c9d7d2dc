// The game's interface over the map: its canvases' texts, pictures and bars, its buttons (a
// click or a tap clicks the game's button by id) and the touch controls (a stick dragged gives
// its throw, a button held is held), all where the view places them on the game's screen,
// which is fitted inside the window's safe area.
import { Rec, ViewState } from './view';

export interface Sender {
  click(id: string): void;
  touch(id: string, phase: 'down' | 'move' | 'up', x?: number, y?: number): void;
}

export class Interface {
  private elements = new Map<string, HTMLElement>();
  private scale = 1;
  // Where each held stick is pushed, sent once per drawn frame at most.
  private pushes = new Map<string, [number, number]>();

  constructor(private root: HTMLElement, private stage: HTMLElement, private send: Sender) {}

  // Screen units a CSS pixel.
  get units(): number { return this.scale; }
  // Stick pushes not sent yet (they go with the next drawn frame).
  get pending(): number { return this.pushes.size; }

  draw(view: ViewState) {
    this.fit(view.screen);
    const [, height] = view.screen;
    const canvases = view.sections.canvases;
    const shown = (r: Rec) => {
      if (r.on === 0) return false;
      const canvas = r.canvas ? canvases.get(r.canvas) : undefined;
      return !(canvas && (canvas.on === 0 || canvas.world));
    };
    const order = (r: Rec) => (r.canvas ? canvases.get(r.canvas)?.order ?? 0 : 0);
    const seen = new Set<string>();
    const place = (id: string, r: Rec, make: () => HTMLElement, layer: number) => {
      if (!r.rect || !shown(r)) return undefined;
      let el = this.elements.get(id);
      if (!el) {
        el = make();
        el.dataset.id = id;
        this.elements.set(id, el);
        this.root.appendChild(el);
      }
      seen.add(id);
      const [x, y, w, h] = r.rect;
      const s = this.scale;
      el.style.left = `${x / s}px`;
      el.style.top = `${(height - y - h) / s}px`;
      el.style.width = `${w / s}px`;
      el.style.height = `${h / s}px`;
      el.style.zIndex = String(order(r) * 10 + layer);
      if (r.name) el.dataset.name = r.name;
      return el;
    };

    for (const [id, r] of view.sections.images) {
      const el = place(id, r, () => div('el image'), 1);
      if (!el) continue;
      el.style.background = r.color ?? '#ffffff40';
      // A bar shows its share from the left.
      el.style.clipPath = r.fill !== undefined && r.fill < 1 ? `inset(0 ${(1 - r.fill) * 100}% 0 0)` : '';
    }
    for (const [id, r] of view.sections.texts) {
      const el = place(id, r, () => div('el text'), 2);
      if (!el) continue;
      if (el.textContent !== r.text) el.textContent = r.text ?? '';
      el.style.color = r.color ?? '#fff';
      el.style.fontSize = `${(r.size ?? 24) / this.scale}px`;
    }
    for (const [id, r] of view.sections.buttons) {
      const el = place(id, r, () => {
        const b = document.createElement('button');
        b.className = 'el';
        b.type = 'button';
        b.addEventListener('click', () => this.send.click(id));
        return b;
      }, 3) as HTMLButtonElement | undefined;
      if (!el) continue;
      el.disabled = r.can === 0;
      const label = labelOf(view, r) || r.name || 'button';
      if (el.getAttribute('aria-label') !== label) el.setAttribute('aria-label', label);
    }
    for (const [id, r] of view.sections.things) {
      if (r.kind !== 'stick' && r.kind !== 'touch') continue;
      if (r.st && r.st.visible === 0) continue;
      const el = place(id, r, () => (r.kind === 'stick' ? this.stick(id) : this.touchButton(id, r.name)), 4);
      if (!el) continue;
      if (r.kind === 'touch') el.classList.toggle('held', !!r.st?.held);
      else {
        const knob = el.firstElementChild as HTMLElement;
        knob.style.transform = `translate(${(r.st?.x ?? 0) * 75}%, ${-(r.st?.y ?? 0) * 75}%)`;
      }
    }
    for (const [id, el] of this.elements) {
      if (seen.has(id)) continue;
      el.remove();
      this.elements.delete(id);
      if (this.pushes.has(id)) {
        this.pushes.delete(id);
      }
    }
    for (const [id, [x, y]] of this.pushes) this.send.touch(id, 'move', x, y);
    this.pushes.clear();
  }

  // The game's screen, as large as fits in the stage area, centred.
  private fit([w, h]: [number, number]) {
    const box = this.stage.getBoundingClientRect();
    this.scale = Math.max(w / Math.max(1, box.width), h / Math.max(1, box.height));
    const cssW = w / this.scale, cssH = h / this.scale;
    Object.assign(this.root.style, {
      width: `${cssW}px`, height: `${cssH}px`,
      left: `${(box.width - cssW) / 2}px`, top: `${(box.height - cssH) / 2}px`,
    });
  }

  private stick(id: string): HTMLElement {
    const el = div('el stick');
    el.appendChild(div('knob'));
    const push = (e: PointerEvent) => {
      const r = el.getBoundingClientRect();
      const radius = Math.max(1, r.width / 2);
      let x = (e.clientX - (r.left + r.width / 2)) / radius;
      let y = -(e.clientY - (r.top + r.height / 2)) / radius;
      const length = Math.hypot(x, y);
      if (length > 1) { x /= length; y /= length; }
      this.pushes.set(id, [round(x), round(y)]);
    };
    el.addEventListener('pointerdown', (e) => {
      el.setPointerCapture(e.pointerId);
      push(e);
      e.preventDefault();
    });
    el.addEventListener('pointermove', (e) => { if (el.hasPointerCapture(e.pointerId)) push(e); });
    const release = () => { this.pushes.delete(id); this.send.touch(id, 'up'); };
    el.addEventListener('pointerup', release);
    el.addEventListener('pointercancel', release);
    return el;
  }

  private touchButton(id: string, name: string): HTMLElement {
    const el = div('el touch');
    el.textContent = name ?? '';
    el.setAttribute('role', 'button');
    el.addEventListener('pointerdown', (e) => {
      el.setPointerCapture(e.pointerId);
      this.send.touch(id, 'down');
      e.preventDefault();
    });
    const release = () => this.send.touch(id, 'up');
    el.addEventListener('pointerup', release);
    el.addEventListener('pointercancel', release);
    return el;
  }
}

function div(className: string): HTMLElement {
  const el = document.createElement('div');
  el.className = className;
  return el;
}

function round(v: number): number {
  return Math.round(v * 1000) / 1000;
}

// A button's label: a shown text of its own object, else the shown text most inside its rectangle.
function labelOf(view: ViewState, button: Rec): string {
  let best = '';
  let bestArea = Infinity;
  const [bx, by, bw, bh] = button.rect;
  for (const t of view.sections.texts.values()) {
    if (t.on === 0 || !t.text || !t.rect) continue;
    if (t.obj === button.obj) return t.text;
    const [x, y, w, h] = t.rect;
    const cx = x + w / 2, cy = y + h / 2;
    if (cx < bx || cx > bx + bw || cy < by || cy > by + bh) continue;
    if (w * h < bestArea) { best = t.text; bestArea = w * h; }
  }
  return best.trim();
}
