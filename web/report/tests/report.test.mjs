// The report page in headless Chromium: every chart draws, nothing is fetched, nothing fails.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const here = fileURLToPath(new URL(".", import.meta.url));
const source = resolve(here, "../../..");
const program = process.env.MIREWIND_PROGRAM ?? join(source, "build/default/mirewind");

function mirewind(...args) {
  return execFileSync(program, ["--settings", join(source, "config/settings.json"),
    "--content", join(source, "content"), ...args], { encoding: "utf8" });
}

test("the report page draws every chart from the page alone", async () => {
  const folder = mkdtempSync(join(tmpdir(), "mirewind-report-"));
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
  try {
    const results = join(folder, "runs.sqlite");
    mirewind("sim", "--sessions", "3", "--stages", "1", "-j", "3", "--out", results);
    const page = join(folder, "report.html");
    mirewind("sim", "report", results, "--out", page);
    mirewind("sim", "report", results, "--out", join(folder, "report.csv"), "--format", "csv");
    const csv = readFileSync(join(folder, "report.csv"), "utf8");
    assert.match(csv, /^table,item,seen,of,share,low,high,designed,deviates\n/);
    assert.match(csv, /\ndoor lottery,teddy bear,\d+,\d+,/);

    const tab = await browser.newPage();
    const problems = [];
    tab.on("console", (message) => {
      if (message.type() === "error") problems.push(`console: ${message.text()}`);
    });
    tab.on("pageerror", (error) => problems.push(`page: ${error.message}`));
    tab.on("request", (request) => {
      if (!request.url().startsWith("file:")) problems.push(`fetched: ${request.url()}`);
    });
    await tab.goto(pathToFileURL(page).href);
    await tab.waitForLoadState("load");
    const canvases = await tab.evaluate(() =>
      [...document.querySelectorAll("canvas")].map((canvas) => {
        const { width, height } = canvas;
        const pixels = canvas.getContext("2d").getImageData(0, 0, width, height).data;
        let inked = 0;
        for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) inked++;
        return { id: canvas.id, width, height, inked };
      }));
    assert.deepEqual(problems, []);
    assert.equal(canvases.length, 9, JSON.stringify(canvases));
    for (const canvas of canvases) {
      assert.ok(canvas.width > 0 && canvas.height > 0, canvas.id);
      assert.ok(canvas.inked > 500, `${canvas.id} is blank: ${canvas.inked} pixels drawn`);
    }
    const heading = await tab.textContent("h1");
    assert.equal(heading, "Balance lab: 3 sessions");
  } finally {
    await browser.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
