// What the page tests share: a game session of the program just built, serving the page it
// built, and Debian's chromium driven headless. Game time is the tests' own: the session runs
// frames only when the page asks (--frames-on-request), and every check waits on what the
// view says, never on the clock.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const build = process.env.MIREWIND_BUILD ?? join(repo, 'build/default');

// Starts `mirewind play --web` on a free loopback port; answers its address and a stop.
export async function startSession(extra = ['--frames-on-request']) {
  const data = mkdtempSync(join(tmpdir(), 'mirewind-web-test-'));
  const child = spawn(join(build, 'mirewind'),
    ['--content', join(repo, 'content'), '--log-level', 'warning', 'play', '--web', '--port', '0',
      '--seed', '7', '--data', data, ...extra],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stderr.on('data', (b) => { output += b; });
  const url = await new Promise((done, fail) => {
    let seen = '';
    child.stdout.on('data', (b) => {
      seen += b;
      const match = /play: open (\S+)/.exec(seen);
      if (match) done(match[1]);
    });
    child.on('exit', (code) => fail(new Error(`mirewind ended (${code}) before serving: ${output}${seen}`)));
  });
  const ended = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
  return {
    url,
    output: () => output,
    async stop() {
      child.kill('SIGTERM');
      const end = await ended;
      rmSync(data, { recursive: true, force: true });
      return end;
    },
  };
}

export function launch() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--mute-audio'] });
}

// Opens the page and waits for its first full frame.
export async function open(browser, url, options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.mirewind && window.mirewind.view.frame >= 0);
  return { page, context, errors };
}

// Runs frames `chunk` at a time until `test` (run in the page, on window.mirewind) holds;
// fails after `most` frames.
export async function stepUntil(page, test, arg, { most = 3600, chunk = 30, what = 'the page' } = {}) {
  for (let ran = 0; ran <= most; ran += chunk) {
    if (await page.evaluate(test, arg)) return ran;
    await page.evaluate((n) => window.mirewind.step(n), chunk);
  }
  throw new Error(`${what} did not come within ${most} frames`);
}

export const state = (page, f, arg) => page.evaluate(f, arg);

// Adds figures to BUILD/web-figures.json, which docs/performance.md takes its page figures from.
export function mergeFigures(figures) {
  const file = join(build, 'web-figures.json');
  const had = existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : {};
  writeFileSync(file, JSON.stringify({ ...had, ...figures }, null, 2) + '\n');
}
