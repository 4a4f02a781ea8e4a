// Builds the playground page into a folder: bundles its script with the editor and the
// examples, copies its page and styles, and gathers the licences of what the bundle and the
// interpreter's module hold. The module itself is put there by CMake.
//
//   node build.mjs SITE_DIR EXAMPLES_DIR
import { build } from 'esbuild';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';

const [siteDir, examplesDir] = process.argv.slice(2);
const here = new URL('.', import.meta.url).pathname;

// The examples become a module of their own: their names and texts, in file order.
const examplesModule = {
    name: 'examples',
    setup(builder) {
        builder.onResolve({ filter: /^vorn-examples$/ }, () => ({ path: 'vorn-examples', namespace: 'examples' }));
        builder.onLoad({ filter: /.*/, namespace: 'examples' }, () => {
            const files = readdirSync(examplesDir).filter((file) => file.endsWith('.vorn')).sort();
            const examples = files.map((file) => ({
                name: basename(file, '.vorn'),
                text: readFileSync(join(examplesDir, file), 'utf8'),
            }));
            return { contents: `export default ${JSON.stringify(examples)};`, loader: 'js', watchFiles: files };
        });
    },
};

mkdirSync(siteDir, { recursive: true });
const bundled = await build({
    entryPoints: [join(here, 'src/playground.js')],
    outfile: join(siteDir, 'playground.js'),
    bundle: true,
    format: 'esm',
    minify: true,
    target: ['es2020'],
    legalComments: 'none',
    metafile: true,
    plugins: [examplesModule],
    logLevel: 'warning',
});
for (const file of ['index.html', 'playground.css']) copyFileSync(join(here, 'src', file), join(siteDir, file));

// The npm packages in the bundle, then the libraries compiled into the module.
function licences(metafile) {
    const packages = new Set();
    for (const input of Object.keys(metafile.inputs)) {
        const found = input.match(/node_modules\/((?:@[^/]+\/)?[^/]+)\//);
        if (found) packages.add(found[1]);
    }
    const parts = [...packages].sort().map((name) => {
        const folder = join(here, 'node_modules', name);
        const file = readdirSync(folder).find((entry) => /^(LICEN[CS]E|COPYING)/i.test(entry));
        const version = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8')).version;
        return `${name} ${version}\n\n${file ? readFileSync(join(folder, file), 'utf8') : 'no licence file'}`;
    });
    for (const name of ['nlohmann-json3-dev', 'wasi-libc']) {
        const file = `/usr/share/doc/${name}/copyright`;
        if (existsSync(file)) parts.push(`${name} (Debian)\n\n${readFileSync(file, 'utf8')}`);
    }
    return parts.join(`\n${'='.repeat(72)}\n\n`);
}
writeFileSync(join(siteDir, 'licenses.txt'), licences(bundled.metafile));
