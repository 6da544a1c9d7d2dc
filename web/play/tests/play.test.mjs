// The page plays the game: from the title through the download to the entrance, into a stage
// whose map it draws, walking with the stick and opening a door; then a phone joins the same
// session, takes the controls and walks with a finger.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { build, launch, mergeFigures, open, startSession, state, stepUntil } from './session.mjs';
import { decodePng } from './png.mjs';

let session, browser, desktop;

before(async () => {
  session = await startSession();
  browser = await launch();
  desktop = await open(browser, session.url, { viewport: { width: 1280, height: 720 } });
});

after(async () => {
  await browser?.close();
  const end = await session?.stop();
  assert.equal(end?.code, 0, `the session ended cleanly: ${session?.output()}`);
});

const player = () => {
  const found = window.mirewind.view.find('player');
  return found ? found[1].p : null;
};

// Drags a stick by (dx, dy) CSS pixels with the mouse and holds it for `frames` frames.
async function drag(page, name, dx, dy, frames) {
  const box = await page.locator(`.stick[data-name="${name}"]`).boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy);
  await page.waitForFunction(() => window.mirewind.pendingInput() === 0);
  await page.evaluate((n) => window.mirewind.step(n), frames);
  await page.mouse.up();
  return box;
}

test('the page loads and shows the title', async () => {
  const { page, errors } = desktop;
  assert.equal(await state(page, () => window.mirewind.view.scene), 'Title');
  await stepUntil(page, () => !!document.querySelector('button[data-name="StartButton"]'), null, { what: 'the start button' });
  await page.getByRole('button', { name: 'Start' }).waitFor();
  assert.equal(await state(page, () => window.mirewind.role.control), 1, 'the first page has the controls');
  assert.deepEqual(errors, []);
});

test('pressing Start goes through the download and the classroom to the entrance', async () => {
  const { page } = desktop;
  await page.getByRole('button', { name: 'Start' }).click();
  await stepUntil(page, () => window.mirewind.view.scene === 'Entrance', null, { most: 6000, chunk: 60, what: 'the entrance' });
  const scenes = await state(page, () => window.mirewind.scenes);
  for (const scene of ['Title', 'DownloadAssetBundle', 'Classroom', 'Entrance'])
    assert.ok(scenes.includes(scene), `${scene} was shown (${scenes.join(' -> ')})`);
});

test('going into a stage shows its map', async () => {
  const { page } = desktop;
  await stepUntil(page, () => !!document.querySelector('button[data-name="Go"]:not([disabled])'), null, { what: 'the way into the stage' });
  await page.locator('button[data-name="Go"]').click();
  await stepUntil(page, () => window.mirewind.view.scene === 'MainStage' && !!window.mirewind.view.find('player') &&
    !!document.querySelector('.stick[data-name="Camera Third"]'), null, { most: 6000, chunk: 60, what: 'the stage' });
  const walls = await state(page, () => [...window.mirewind.view.sections.colliders.values()].filter((c) => !c.trigger).length);
  assert.ok(walls > 0, 'the stage has a layout to draw');
});

test('dragging the stick walks the player the way it is dragged', async () => {
  const { page } = desktop;
  const from = await state(page, player);
  const bytes = await state(page, () => window.mirewind.bytes);
  await drag(page, 'Camera Third', 0, -40, 60);  // up the screen: along +Z
  const to = await state(page, player);
  // A second of game time walking in the stage, in bytes of view.
  mergeFigures({ stageViewBytesPerGameSecond: (await state(page, () => window.mirewind.bytes)) - bytes });
  assert.ok(to[2] - from[2] > 0.5, `the player went forward (${from} -> ${to})`);
  assert.ok(Math.abs(to[0] - from[0]) < Math.abs(to[2] - from[2]), 'more forward than sideways');
  // Let go, the stick springs back and the player stops.
  await page.evaluate((n) => window.mirewind.step(n), 30);
  const rest = await state(page, player);
  await page.evaluate((n) => window.mirewind.step(n), 30);
  assert.deepEqual(await state(page, player), rest);
});

test('a door opens on the Open button once the player is by it', async () => {
  const { page } = desktop;
  const opened = () => [...window.mirewind.view.sections.things.values()]
    .filter((t) => t.kind === 'door' && t.st && (t.st.opened || t.st.open)).length;
  const before = await state(page, opened);
  // Walk straight at the nearest hotspot until the prompt offers it.
  for (let tries = 0; ; ++tries) {
    assert.ok(tries < 80, 'the Open button came up');
    if (await page.locator('button[data-name="UseButton"]').count()) break;
    const aim = await state(page, () => {
      const p = window.mirewind.view.find('player')[1].p;
      let best = null;
      for (const t of window.mirewind.view.sections.things.values()) {
        if (t.kind !== 'hotspot' || t.on === 0) continue;
        const d = Math.hypot(t.p[0] - p[0], t.p[2] - p[2]);
        if (!best || d < best.d) best = { d, x: t.p[0] - p[0], z: t.p[2] - p[2] };
      }
      return best;
    });
    const length = Math.max(1e-3, Math.hypot(aim.x, aim.z));
    await drag(page, 'Camera Third', (aim.x / length) * 40, -(aim.z / length) * 40, 15);
  }
  await page.locator('button[data-name="UseButton"]').click();
  await stepUntil(page, (n) => [...window.mirewind.view.sections.things.values()]
    .filter((t) => t.kind === 'door' && t.st && (t.st.opened || t.st.open)).length > n, before, { most: 600, what: 'the door opening' });
});

test('the screenshot of the stage shows the player where the game says it is', async () => {
  const { page } = desktop;
  const [x, y] = await state(page, () => { const p = window.mirewind.view.find('player')[1].p; return window.mirewind.project(p[0], p[2]); });
  const shot = await page.screenshot();
  writeFileSync(join(build, 'play-stage.png'), shot);
  const png = decodePng(shot);
  const [r, g, b] = png.at(x, y);
  assert.ok(r < 90 && g > 180 && b > 200, `the player's mark is drawn at ${x},${y} (found ${r},${g},${b})`);
  // And the stage around it: floor and walls, not one colour.
  const colours = new Set();
  for (let i = 0; i < 400; ++i) colours.add(png.at((i * 37) % png.width, (i * 53) % png.height).join());
  assert.ok(colours.size > 3, 'the map has drawn content');
});

test('a phone joins the same session, takes the controls and walks with a finger', async () => {
  const phone = await open(browser, session.url, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
  const { page, context } = phone;
  assert.equal(await state(page, () => window.mirewind.view.scene), 'MainStage', 'it joins where the game is');
  assert.equal(await state(page, () => window.mirewind.role.control), 0, 'a second page watches');
  await page.tap('#take');
  await page.waitForFunction(() => window.mirewind.role.control === 1);
  await desktop.page.waitForFunction(() => window.mirewind.role.control === 0);
  await page.waitForFunction(() => !!document.querySelector('.stick[data-name="Camera Third"]'));
  const from = await state(page, player);
  const box = await page.locator('.stick[data-name="Camera Third"]').boundingBox();
  const cdp = await context.newCDPSession(page);
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + box.width / 2, y }] });
  await page.waitForFunction(() => window.mirewind.pendingInput() === 0);
  await page.evaluate((n) => window.mirewind.step(n), 60);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const to = await state(page, player);
  assert.ok(to[0] - from[0] > 0.5, `the player went right (${from} -> ${to})`);
  // The watcher saw the same walk.
  await desktop.page.waitForFunction((f) => window.mirewind.view.frame >= f, await state(page, () => window.mirewind.view.frame));
  assert.deepEqual(await state(desktop.page, player), to);
  // The interface fits the phone's screen.
  const ui = await page.locator('#ui').boundingBox();
  assert.ok(ui.x >= 0 && ui.x + ui.width <= 390.5 && ui.y >= 0 && ui.y + ui.height <= 844.5);
  assert.deepEqual(phone.errors, []);
});
