// Builds the page into OUT: the TypeScript bundled by esbuild, the HTML and CSS beside it, and
// the sound clips the page plays, synthesised here (scripts/make-sounds.mjs).
//
//   node scripts/build.mjs OUT
import { build } from 'esbuild';
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeSounds } from './make-sounds.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node scripts/build.mjs OUT');
  process.exit(2);
}
const root = join(dirname(fileURLToPath(import.meta.url)), '..');
mkdirSync(out, { recursive: true });
await build({
  entryPoints: [join(root, 'src/main.ts')],
  bundle: true,
  format: 'esm',
  target: 'es2020',
  minify: true,
  sourcemap: true,
  outfile: join(out, 'app.js'),
  logLevel: 'warning',
});
for (const file of ['index.html', 'style.css'])
  copyFileSync(join(root, 'src', file), join(out, file));
writeSounds(join(out, 'sounds'));
