// Runs the playground's analysis (vorn.wasm called as vorn-analysis) over programs and prints
// what its Fix all would make of each: the programs come as a JSON list of strings on standard
// input, the fixed texts (null for none) go out as one.
//
//   node wasm_fixed.mjs VORN.wasm < programs.json
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { WASI } from 'node:wasi';

const module = await WebAssembly.compile(readFileSync(process.argv[2]));
const programs = JSON.parse(readFileSync(0, 'utf8'));
const folder = mkdtempSync(join(tmpdir(), 'vorn-wasm-'));
const fixed = [];
try {
    for (const [index, program] of programs.entries()) {
        const input = join(folder, `in${index}`);
        const output = join(folder, `out${index}`);
        writeFileSync(input, program);
        const stdin = openSync(input, 'r');
        const stdout = openSync(output, 'w');
        const wasi = new WASI({ version: 'preview1', args: ['vorn-analysis'], env: {}, stdin, stdout, returnOnExit: true });
        const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
        const status = wasi.start(instance);
        closeSync(stdin);
        closeSync(stdout);
        if (status !== 0) throw new Error(`vorn-analysis ended with status ${status} on program ${index}`);
        fixed.push(JSON.parse(readFileSync(output, 'utf8')).fixed);
    }
} finally {
    rmSync(folder, { recursive: true });
}
process.stdout.write(JSON.stringify(fixed));
