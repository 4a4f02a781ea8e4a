// Runs vorn's WebAssembly build under node's WASI as if it were the vorn command: the
// arguments pass through, the working folder is visible as ".", and the status is vorn's.
//
//   node wasm_run.mjs VORN.wasm ARGS...
import { readFileSync } from 'node:fs';
import { WASI } from 'node:wasi';

const [wasmPath, ...args] = process.argv.slice(2);
const wasi = new WASI({
    version: 'preview1',
    args: ['vorn', ...args],
    env: {},
    preopens: { '.': process.cwd() },
    returnOnExit: true,
});
const module = await WebAssembly.compile(readFileSync(wasmPath));
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
