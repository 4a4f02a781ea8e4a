// Writes the weight of the site's files, as built, to a Markdown table in the site: bytes, and
// bytes compressed as a server would send them (gzip, level 9).
//
//   node sizes.mjs SITE_DIR
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const [siteDir] = process.argv.slice(2);
const files = ['vorn.wasm', 'playground.js', 'playground.css', 'index.html'];
const shown = (count) => count.toLocaleString('en-US');
const rows = files.map((file) => {
    const bytes = readFileSync(join(siteDir, file));
    return { file, bytes: bytes.length, compressed: gzipSync(bytes, { level: 9 }).length };
});
const total = (key) => rows.reduce((sum, row) => sum + row[key], 0);
const lines = [
    '| file | bytes | gzip -9 |',
    '| --- | ---: | ---: |',
    ...rows.map((row) => `| \`${row.file}\` | ${shown(row.bytes)} | ${shown(row.compressed)} |`),
    `| all | ${shown(total('bytes'))} | ${shown(total('compressed'))} |`,
];
writeFileSync(join(siteDir, 'sizes.md'), `${lines.join('\n')}\n`);
