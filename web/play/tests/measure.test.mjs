// Figures of the page in a session at the game's own pace: frames the page draws a second in
// headless chromium, how many frames a key takes from the page to the game, and the bytes of
// view a second. They are measured, printed and written to BUILD/web-figures.json, not
// checked: docs/performance.md records them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launch, mergeFigures, open, startSession } from './session.mjs';

test('figures of a session in real time', async () => {
  const session = await startSession([]);
  const browser = await launch();
  try {
    const { page } = await open(browser, session.url, { viewport: { width: 1280, height: 720 } });
    await page.waitForFunction(() => window.mirewind.role.control === 1);
    const start = await page.evaluate(() => ({ drawn: window.mirewind.drawn, bytes: window.mirewind.bytes, at: performance.now(), frame: window.mirewind.view.frame }));
    // Keys pressed and let go, one every few frames; each is answered once the game applied it.
    for (let i = 0; i < 20; ++i) {
      await page.keyboard.down('w');
      await page.waitForTimeout(30);
      await page.keyboard.up('w');
      await page.waitForTimeout(70);
    }
    await page.waitForFunction(() => window.mirewind.latencies.length >= 40);
    const end = await page.evaluate(() => ({ drawn: window.mirewind.drawn, bytes: window.mirewind.bytes, at: performance.now(), frame: window.mirewind.view.frame, latencies: window.mirewind.latencies }));
    const seconds = (end.at - start.at) / 1000;
    // From the key event to the answer that the frame which applied it is over, in
    // milliseconds and in frames of the game's pace (1/60 s).
    const ms = end.latencies.map((l) => l.ms).sort((a, b) => a - b);
    const inFrames = (v) => Math.round((v * 60) / 100) / 10;
    const figures = {
      drawnPerSecond: Math.round((end.drawn - start.drawn) / seconds),
      gameFramesPerSecond: Math.round((end.frame - start.frame) / seconds),
      titleViewBytesPerSecond: Math.round((end.bytes - start.bytes) / seconds),
      keyToGameMsMedian: Math.round(ms[ms.length >> 1] * 10) / 10,
      keyToGameMsMost: Math.round(ms[ms.length - 1] * 10) / 10,
      keyToGameFramesMedian: inFrames(ms[ms.length >> 1]),
      keyToGameFramesMost: inFrames(ms[ms.length - 1]),
    };
    console.log('page figures:', JSON.stringify(figures));
    mergeFigures(figures);
    assert.equal(end.latencies.length, 40, 'every key was answered');
  } finally {
    await browser.close();
    await session.stop();
  }
});
