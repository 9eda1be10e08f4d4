// Bundles the editor pages into files that work offline from the program
// folder: node build.mjs <output folder>. With --bare first it bundles the
// benchmarks' bare pages instead (each editor alone, from bench/), which the
// program folder never holds: node build.mjs --bare <output folder>
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const bare = process.argv[2] === '--bare';
const out = path.resolve(process.argv[bare ? 3 : 2] || path.join(here, bare ? 'dist-bare' : 'dist'));
fs.mkdirSync(out, { recursive: true });

const options = {
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['chrome100'],
  outdir: out,
  metafile: true,
  legalComments: 'none',
  logLevel: 'warning',
  loader: { '.svg': 'text', '.woff': 'dataurl', '.woff2': 'dataurl', '.ttf': 'dataurl' },
};

if (bare) {
  await build({ ...options, entryPoints: [path.join(here, 'bench/bare-md.js'), path.join(here, 'bench/bare-html.js')] });
  for (const page of ['bare-md.html', 'bare-html.html'])
    fs.copyFileSync(path.join(here, 'bench', page), path.join(out, page));
  process.exit(0);
}

const result = await build({
  ...options,
  entryPoints: [
    path.join(here, 'src/md.js'),
    path.join(here, 'src/md-preview-worker.js'),
    path.join(here, 'src/html.js'),
    path.join(here, 'src/find-worker.js'),
  ],
});

for (const page of ['md.html', 'html.html', 'preview.html'])
  fs.copyFileSync(path.join(here, 'src', page), path.join(out, page));

// The licence of every package that went into a bundle lies beside it.
const packages = new Set();
for (const input of Object.keys(result.metafile.inputs)) {
  const match = /node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
  if (match) packages.add(match[1]);
}
const licences = path.join(out, 'licenses');
fs.rmSync(licences, { recursive: true, force: true });
fs.mkdirSync(licences, { recursive: true });
const missing = [];
for (const name of [...packages].sort()) {
  const folder = path.join(here, 'node_modules', name);
  const file = fs.readdirSync(folder).find((f) => /^(licen[cs]e|copying)(\.|$)/i.test(f));
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'package.json'), 'utf8'));
  const author = typeof manifest.author === 'string' ? manifest.author : manifest.author?.name;
  const header = `${name} ${manifest.version}, licence: ${manifest.license || 'see below'}${author ? ', by ' + author : ''}\n\n`;
  if (!file) {
    missing.push(name);
    fs.writeFileSync(path.join(licences, name.replace('/', '__') + '.txt'), header);
    continue;
  }
  fs.writeFileSync(
    path.join(licences, name.replace('/', '__') + '.txt'),
    header + fs.readFileSync(path.join(folder, file), 'utf8')
  );
}
if (missing.length) console.warn('No licence file in: ' + missing.join(', '));
