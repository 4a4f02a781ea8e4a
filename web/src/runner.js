// Runs the interpreter's WebAssembly module as the command line would run it, through a WASI
// shim: a fresh instance for every call, with the program as a file in its working folder.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI } from '@bjorn3/browser_wasi_shim';

export async function loadInterpreter(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    return WebAssembly.compile(await response.arrayBuffer());
}

function joined(chunks) {
    const bytes = new Uint8Array(chunks.reduce((size, chunk) => size + chunk.length, 0));
    let offset = 0;
    for (const chunk of chunks) {
        bytes.set(chunk, offset);
        offset += chunk.length;
    }
    return bytes;
}

// { stdout, stderr } as bytes and `status` as the shell sees it (0-255); `failure` names a
// trap (running out of memory aborts the module), and then the status is null.
async function runCommand(module, args, { files = [], stdin = new Uint8Array() } = {}) {
    const stdout = [];
    const stderr = [];
    const fds = [
        new OpenFile(new File(stdin)),
        new ConsoleStdout((chunk) => stdout.push(chunk)),
        new ConsoleStdout((chunk) => stderr.push(chunk)),
        new PreopenDirectory('.', new Map(files.map(([name, bytes]) => [name, new File(bytes)]))),
    ];
    // The shim logs every call to the console unless told not to.
    const wasi = new WASI(args, [], fds, { debug: false });
    const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
    let status = null;
    let failure = null;
    try {
        status = wasi.start(instance) & 255;
    } catch (error) {
        failure = String(error);
    }
    return { stdout: joined(stdout), stderr: joined(stderr), status, failure };
}

// Runs `program` (bytes) as `vorn [--debug] program.vorn` would.
export function runProgram(module, program, { debug = false } = {}) {
    const args = ['vorn', ...(debug ? ['--debug'] : []), 'program.vorn'];
    return runCommand(module, args, { files: [['program.vorn', program]] });
}

// The analysis of `program` (bytes): { words, diagnostics }, positions as [line, column] with
// lines ending at line feeds and columns in UTF-16 units.
export async function analyseProgram(module, program) {
    const result = await runCommand(module, ['vorn-analysis'], { stdin: program });
    if (result.status !== 0) throw new Error(`the analysis failed: ${result.failure ?? result.status}`);
    return JSON.parse(new TextDecoder().decode(result.stdout));
}
