// The page of `mirewind play --web`: one WebSocket to the session, the view it streams drawn
// each time the browser draws, and the player's input sent back as the game's input.
import { Audio } from './audio';
import { gameKey } from './keys';
import { MapView } from './map';
import { Interface, Sender } from './ui';
import { Rec, ViewState } from './view';

const view = new ViewState();
const audio = new Audio();
const role = { control: 0, autopilot: 0, onRequest: 0, pages: 0 };
// Where a replay shown by `mirewind replay --web` is: frames played of all, paused, speed.
const replay = { on: 0, frame: 0, frames: 0, paused: 0, speed: 1 };
const $ = (id: string) => document.getElementById(id)!;

const token = new URLSearchParams(location.search).get('token') ?? '';
const socket = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/ws?token=${encodeURIComponent(token)}`);

// What a test or a curious person can read of the page.
const status = {
  view, role, audio, replay,
  drawn: 0,          // frames the page has drawn
  bytes: 0,          // bytes of view received
  messages: 0,
  opened: 0,         // performance.now() when the socket opened
  closed: '',        // why the session closed the connection
  latencies: [] as { ms: number; frames: number }[],
  scenes: [] as string[],  // the scenes the page has shown, in order
  pendingInput: () => ui.pending,
  project: (x: number, z: number) => map.project(x, z),
  step,
  pause: (paused: boolean) => send({ t: 'pause', paused: paused ? 1 : 0 }),
  speed: (v: number) => send({ t: 'speed', v }),
  seek,
};
(window as any).mirewind = status;

let seq = 0;
const sentAt = new Map<number, { at: number; frame: number }>();

function send(message: Rec) {
  if (socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
}

function input(message: Rec, timed = false) {
  if (!role.control) return;
  if (timed) {
    message.seq = ++seq;
    sentAt.set(seq, { at: performance.now(), frame: view.frame });
  }
  send(message);
}

const sender: Sender = {
  click: (id) => input({ t: 'click', id }, true),
  touch: (id, phase, x, y) => input(phase === 'move' ? { t: 'touch', id, phase, x, y } : { t: 'touch', id, phase }, phase !== 'move'),
};

const map = new MapView($('map') as HTMLCanvasElement);
const ui = new Interface($('ui'), $('stage'), sender);

// Frames on request: run n frames and answer the frame reached once its view is drawn.
const waiting: { frame: number; done: (frame: number) => void }[] = [];
function step(frames: number): Promise<number> {
  const target = view.frame + frames;
  for (let left = frames; left > 0; left -= 600) send({ t: 'step', frames: Math.min(600, left) });
  return new Promise((done) => waiting.push({ frame: target, done }));
}

// A replay goes to the end of frame n; answered once the page is told it is there.
const seeking: { frame: number; done: (frame: number) => void }[] = [];
function seek(frame: number): Promise<number> {
  send({ t: 'seek', frame });
  return new Promise((done) => seeking.push({ frame: Math.min(frame, replay.frames), done }));
}

function showReplay() {
  $('replay').hidden = false;
  $('take').hidden = true;
  $('role').textContent = 'Replay';
  $('replay-pause').textContent = replay.paused ? 'Play' : 'Pause';
  const range = $('replay-seek') as HTMLInputElement;
  range.max = String(replay.frames);
  if (document.activeElement !== range) range.value = String(replay.frame);
  $('replay-at').textContent = `frame ${replay.frame} of ${replay.frames}`;
  ($('replay-speed') as HTMLSelectElement).value = String(replay.speed);
}

$('replay-pause').addEventListener('click', () => status.pause(!replay.paused));
$('replay-step').addEventListener('click', () => send({ t: 'step', frames: 1 }));
$('replay-speed').addEventListener('change', (e) => status.speed(Number((e.target as HTMLSelectElement).value)));
$('replay-seek').addEventListener('change', (e) => { seek(Number((e.target as HTMLInputElement).value)); });

socket.addEventListener('open', () => { status.opened = performance.now(); });
socket.addEventListener('close', (e) => {
  status.closed = e.reason || `closed (${e.code})`;
  $('why').textContent = `The session closed the connection: ${status.closed}`;
  $('closed').hidden = false;
});
socket.addEventListener('message', (e) => {
  const text = typeof e.data === 'string' ? e.data : '';
  status.bytes += text.length;
  status.messages += 1;
  let message: Rec;
  try {
    message = JSON.parse(text);
  } catch {
    return;
  }
  if (message.t === 'role') {
    Object.assign(role, message);
    showRole();
    return;
  }
  if (message.t === 'replay') {
    Object.assign(replay, message, { on: 1 });
    showReplay();
    for (let i = seeking.length - 1; i >= 0; --i) {
      if (replay.frame === seeking[i].frame) {
        seeking[i].done(replay.frame);
        seeking.splice(i, 1);
      }
    }
    return;
  }
  if (message.t === 'seen') {
    const sent = sentAt.get(message.seq);
    if (sent) {
      status.latencies.push({ ms: performance.now() - sent.at, frames: message.frame - sent.frame });
      sentAt.delete(message.seq);
    }
    return;
  }
  if (!view.apply(message)) return;
  if (view.scene && status.scenes[status.scenes.length - 1] !== view.scene) status.scenes.push(view.scene);
  audio.play(view.sounds);
});

function showRole() {
  if (replay.on) return;
  $('role').textContent = role.control ? 'You play' : role.autopilot ? 'The autopilot plays' : 'Watching';
  ($('take') as HTMLButtonElement).hidden = !!role.control;
}

$('take').addEventListener('click', () => send({ t: 'control' }));
$('again').addEventListener('click', () => location.reload());
const mute = $('mute');
function showMute() {
  mute.textContent = audio.muted ? 'Sound off' : 'Sound on';
  mute.setAttribute('aria-pressed', audio.muted ? 'true' : 'false');
}
mute.addEventListener('click', () => { audio.start(); audio.setMuted(!audio.muted); showMute(); });
showMute();
window.addEventListener('pointerdown', () => audio.start(), { once: true });

// Keys go to the game as it names them; one held down sends no repeats.
const held = new Set<string>();
window.addEventListener('keydown', (e) => {
  const key = gameKey(e.code);
  if (!key || !role.control) return;
  e.preventDefault();
  audio.start();
  if (e.repeat || held.has(key)) return;
  held.add(key);
  input({ t: 'key', key, down: 1 }, true);
});
window.addEventListener('keyup', (e) => {
  const key = gameKey(e.code);
  if (!key || !held.delete(key)) return;
  e.preventDefault();
  input({ t: 'key', key, down: 0 }, true);
});
// A page that loses the focus hears no key-up: it lets go of what it held.
window.addEventListener('blur', () => {
  for (const key of held) input({ t: 'key', key, down: 0 });
  held.clear();
});

function hudLine(): string {
  const h = view.hud;
  const parts: string[] = [];
  if (h.lives !== undefined) parts.push(`lives ${h.lives}${h.extraLives ? ` +${h.extraLives}` : ''}`);
  if (h.timeLeft !== undefined) {
    const s = Math.max(0, Math.round(h.timeLeft));
    parts.push(`time ${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`);
  }
  if (h.spareAmmo !== undefined) parts.push(`ammo ${h.spareAmmo}`);
  if (h.kills !== undefined) parts.push(`kills ${h.kills}`);
  return parts.join('  ');
}

function frame() {
  map.draw(view);
  ui.draw(view);
  $('scene').textContent = view.scene;
  $('hud').textContent = hudLine();
  status.drawn += 1;
  for (let i = waiting.length - 1; i >= 0; --i) {
    if (view.frame >= waiting[i].frame) {
      waiting[i].done(view.frame);
      waiting.splice(i, 1);
    }
  }
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
