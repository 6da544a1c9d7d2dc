// A recorded session shown in the viewer by `mirewind replay FILE --web`: it plays, pauses,
// steps a frame at a time, changes speed, and seeks forward and back; a seek back plays from
// the start again and comes to the same world as before.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { build, launch, open, repo, state } from './session.mjs';

const folder = mkdtempSync(join(tmpdir(), 'mirewind-replay-test-'));
const file = join(folder, 'session.mwr');
let viewer, browser, page;

function run(args) {
  const child = spawn(join(build, 'mirewind'), ['--content', join(repo, 'content'), '--log-level', 'warning', ...args],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (b) => { output += b; });
  child.stderr.on('data', (b) => { output += b; });
  const ended = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
  return { child, ended, output: () => output };
}

before(async () => {
  const data = join(folder, 'record');
  const recording = run(['play', '--record', file, '--seed', '3', '--stages', '1', '--quiet', '--data', data]);
  const recorded = await recording.ended;
  assert.equal(recorded.code, 0, `the session was recorded: ${recording.output()}`);

  viewer = run(['replay', file, '--web', '--port', '0', '--speed', '8']);
  const url = await new Promise((done, fail) => {
    viewer.child.stdout.on('data', () => {
      const match = /replay: open (\S+)/.exec(viewer.output());
      if (match) done(match[1]);
    });
    viewer.ended.then(({ code }) => fail(new Error(`mirewind ended (${code}) before serving: ${viewer.output()}`)));
  });
  browser = await launch();
  ({ page } = await open(browser, url, { viewport: { width: 1280, height: 720 } }));
  await page.waitForFunction(() => window.mirewind.replay.on === 1);
});

after(async () => {
  await browser?.close();
  if (viewer) {
    viewer.child.kill('SIGTERM');
    const end = await viewer.ended;
    assert.equal(end.code, 0, `the viewer ended cleanly: ${viewer.output()}`);
    assert.match(viewer.output(), /replay: stopped at frame \d+ of \d+/);
  }
  rmSync(folder, { recursive: true, force: true });
});

const replay = () => ({ ...window.mirewind.replay });
// What the page holds of the world: the frame, the scene, the heads-up values, and where every
// thing is and what state it is in.
// (Fields are put in name order: a full frame and the deltas that built the same record may
// have brought them in different orders.)
const world = () => {
  const v = window.mirewind.view;
  const sorted = (o) => Object.entries(o ?? {}).sort(([a], [b]) => a.localeCompare(b));
  const things = [...v.sections.things.entries()].sort(([a], [b]) => a.localeCompare(b))
    .map(([id, t]) => [id, t.p, t.yaw, sorted(t.st), t.on]);
  return JSON.stringify({ frame: v.frame, scene: v.scene, hud: sorted(v.hud), things });
};

test('the replay plays in the viewer, with its controls shown', async () => {
  const start = await state(page, () => window.mirewind.replay.frame);
  await page.waitForFunction((from) => window.mirewind.replay.frame > from + 30, start);
  assert.equal(await page.locator('#replay').isVisible(), true);
  assert.equal(await page.locator('#role').textContent(), 'Replay');
  assert.match(await page.locator('#replay-at').textContent(), /^frame \d+ of \d+$/);
});

test('pause holds the replay, and a step runs one frame', async () => {
  await page.locator('#replay-pause').click();
  await page.waitForFunction(() => window.mirewind.replay.paused === 1);
  assert.equal(await page.locator('#replay-pause').textContent(), 'Play');
  const held = await state(page, replay);
  await page.locator('#replay-step').click();
  await page.waitForFunction((f) => window.mirewind.replay.frame === f + 1, held.frame);
  assert.equal(await state(page, () => window.mirewind.view.frame), held.frame + 1, 'the view is of that frame');
  assert.equal((await state(page, replay)).paused, 1, 'a step leaves it paused');
});

test('the speed is the one chosen', async () => {
  await page.locator('#replay-speed').selectOption('2');
  await page.waitForFunction(() => window.mirewind.replay.speed === 2);
  await page.locator('#replay-speed').selectOption('0.5');
  await page.waitForFunction(() => window.mirewind.replay.speed === 0.5);
});

test('a seek forward and back comes to the same world at the same frame', async () => {
  const { frames } = await state(page, replay);
  const target = Math.floor(frames * 0.6);
  await state(page, (n) => window.mirewind.seek(n), target);
  assert.equal(await state(page, () => window.mirewind.view.frame), target);
  const there = await state(page, world);
  await state(page, (n) => window.mirewind.seek(n), target + 300);
  assert.notEqual(await state(page, world), there, 'the world moved on');
  // Back: the replay plays from the start again, headless, to the frame.
  await state(page, (n) => window.mirewind.seek(n), target);
  assert.equal(await state(page, world), there);
  // A seek past the end stops at the last frame, paused.
  await state(page, (n) => window.mirewind.seek(n), frames + 1000);
  const end = await state(page, replay);
  assert.equal(end.frame, frames);
  assert.equal(end.paused, 1);
});

test('playing on after a pause goes on from the frame it held', async () => {
  const { frames } = await state(page, replay);
  await state(page, (n) => window.mirewind.seek(n), 600);
  await state(page, () => window.mirewind.pause(false));
  await page.waitForFunction(() => window.mirewind.replay.paused === 0 && window.mirewind.replay.frame > 610);
  assert.ok((await state(page, replay)).frame < frames);
});
