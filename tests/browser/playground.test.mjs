// Drives the playground page in the system's Chromium: typing and running a program, Ctrl-Enter,
// the --debug switch, the examples menu, share links that run on load (every program case,
// byte for byte), the analysis' diagnostics and colours, the program kept through reloads and in
// local storage, and the page at phone size.
//
//   SITE=build/wasm/site VORN=build/release/vorn VORN_CHECK=build/release/vorn-check \
//     node --test tests/browser/playground.test.mjs
// CHROMIUM names the browser when it is not `chromium` on PATH; SCREENSHOTS, a folder for
// pictures of the page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, dirname, extname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import puppeteer from 'puppeteer-core';

const root = resolve(dirname(new URL(import.meta.url).pathname), '../..');
const site = resolve(process.env.SITE ?? join(root, 'build/wasm/site'));
const vorn = resolve(process.env.VORN ?? join(root, 'build/release/vorn'));
const vornCheck = resolve(process.env.VORN_CHECK ?? join(root, 'build/release/vorn-check'));
const screenshots = process.env.SCREENSHOTS;

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

function serve(folder) {
    const server = createServer((request, response) => {
        const path = join(folder, new URL(request.url, 'http://host').pathname.replace(/\/$/, '/index.html'));
        if (!path.startsWith(folder) || !existsSync(path)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'content-type': types[extname(path)] ?? 'application/octet-stream' });
        response.end(readFileSync(path));
    });
    return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

function findChromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();
    assert.ok(found, 'chromium is not on PATH (set CHROMIUM)');
    return found;
}

// What the command line does with `program`: its standard output and status.
function runNative(program, args = []) {
    const folder = mkdtempSync(join(tmpdir(), 'vorn-page-'));
    try {
        const file = join(folder, 'program.vorn');
        spawnSync('sh', ['-c', 'cat > "$0"', file], { input: program });
        const result = spawnSync(vorn, [...args, 'program.vorn'], { cwd: folder });
        return { stdout: result.stdout, status: result.status };
    } finally {
        rmSync(folder, { recursive: true });
    }
}

let server;
let origin;
let browser;
let userData;
const requests = [];

before(async () => {
    if (screenshots) mkdirSync(screenshots, { recursive: true });
    server = await serve(site);
    origin = `http://127.0.0.1:${server.address().port}`;
    userData = mkdtempSync(join(tmpdir(), 'vorn-chromium-'));
    const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'];
    // Chromium will not start as root with its sandbox; users are not root.
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: flags, userDataDir: userData });
});

after(async () => {
    await browser?.close();
    server?.close();
    if (userData) rmSync(userData, { recursive: true, force: true });
});

// Each page opens in a browser context of its own unless given one: what one test keeps in local
// storage, another does not find.
async function openPage(fragment = '', options = {}) {
    const context = options.context ?? await browser.createBrowserContext();
    const page = await context.newPage();
    if (options.viewport) await page.setViewport(options.viewport);
    if (options.dark) await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    const errors = [];
    const logged = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => logged.push(message.text()));
    page.on('request', (request) => requests.push(request.url()));
    await page.goto(`${origin}/${fragment}`);
    await waitForReady(page);
    page.errors = errors;
    page.logged = logged;
    return page;
}

const waitForReady = (page) => page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });

async function lastRun(page) {
    const run = await page.evaluate(() => {
        const { stdout, status } = window.vornPlayground.lastRun;
        return { stdout: Array.from(stdout), status };
    });
    return { stdout: Buffer.from(run.stdout), status: run.status };
}

const text = (page, selector) => page.$eval(selector, (node) => node.textContent);

async function typeProgram(page, program) {
    await page.click('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.press('Backspace');
    // Typed as a user types it: Enter breaks the line, and the editor indents nothing.
    for (const [index, line] of program.split('\n').entries()) {
        if (index > 0) await page.keyboard.press('Enter');
        await page.keyboard.type(line);
    }
}

async function waitForRun(page, before) {
    await page.waitForFunction((previous) => window.vornPlayground.lastRun !== previous,
        {}, await page.evaluateHandle((handle) => handle, before));
}

function shareLink(bytes, debug = false) {
    return `#code=${Buffer.from(bytes).toString('base64url')}${debug ? '&debug=1' : ''}`;
}

test('a typed program runs on Run and on Ctrl-Enter as the command line runs it', async () => {
    const page = await openPage();
    const program = 'print "héllo, wörld";\nprint 5abc;\nprint 1e999;\nexit 300;';
    const expected = runNative(program);
    await typeProgram(page, program);

    let previous = await page.evaluateHandle(() => window.vornPlayground.lastRun);
    await page.click('#run');
    await waitForRun(page, previous);
    assert.deepEqual(await lastRun(page), expected);
    assert.equal(await text(page, '#output'), expected.stdout.toString('utf8'));
    assert.equal(await text(page, '#status'), `exit status ${expected.status}`);

    await typeProgram(page, 'print again;');
    previous = await page.evaluateHandle(() => window.vornPlayground.lastRun);
    await page.keyboard.down('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Control');
    await waitForRun(page, previous);
    assert.equal(await text(page, '#output'), 'again\n');
    assert.equal(await text(page, '#status'), 'exit status 0');
    assert.deepEqual(page.errors, []);
    // A run writes nothing to the browser's console (the WASI shim would log every call).
    assert.deepEqual(page.logged, []);
    await page.close();
});

test('the --debug switch shows the trace', async () => {
    const page = await openPage();
    const program = 'print 1;\nexit 2;';
    await typeProgram(page, program);
    await page.click('#debug');
    const previous = await page.evaluateHandle(() => window.vornPlayground.lastRun);
    await page.click('#run');
    await waitForRun(page, previous);
    assert.deepEqual(await lastRun(page), runNative(program, ['--debug']));

    // Share puts the program's bytes, and the switch, in the address.
    await page.click('#share');
    assert.equal(await page.evaluate(() => location.hash), shareLink(Buffer.from(program), true));
    await page.close();
});

test('an example chosen from the menu is shown and run', async () => {
    const page = await openPage();
    const names = await page.$$eval('#examples option', (options) => options.map((option) => option.textContent));
    const examples = readdirSync(join(root, 'examples')).filter((file) => file.endsWith('.vorn')).map((file) => basename(file, '.vorn'));
    assert.deepEqual(names.slice(1), examples.sort());
    const previous = await page.evaluateHandle(() => window.vornPlayground.lastRun);
    await page.select('#examples', String(examples.indexOf('numbers')));
    await waitForRun(page, previous);
    assert.deepEqual(await lastRun(page), {
        stdout: readFileSync(join(root, 'examples/numbers.out')),
        status: Number(readFileSync(join(root, 'examples/numbers.status'), 'utf8')),
    });
    const shown = await page.evaluate(() => window.vornPlayground.view.state.doc.toString());
    assert.equal(shown, readFileSync(join(root, 'examples/numbers.vorn'), 'utf8'));
    await page.close();
});

// The program cases a page can run: those run by file name, with or without --debug, that
// read no standard input and write nothing to standard error.
function pageCases() {
    const found = [];
    const walk = (folder) => {
        for (const entry of readdirSync(folder, { withFileTypes: true })) {
            const path = join(folder, entry.name);
            if (entry.isDirectory()) walk(path);
            else if (entry.name.endsWith('.out')) found.push(path.slice(0, -4));
        }
    };
    walk(join(root, 'tests/cases'));
    walk(join(root, 'examples'));
    return found.sort().flatMap((path) => {
        if (existsSync(`${path}.stdin`) || existsSync(`${path}.err`) || !existsSync(`${path}.vorn`)) return [];
        let debug = false;
        if (existsSync(`${path}.args`)) {
            const args = readFileSync(`${path}.args`, 'utf8').trim().split('\n');
            if (args.join(' ') === '--debug {prog}') debug = true;
            else return [];
        }
        return [{ path, debug }];
    });
}

test('a share link runs its bytes on load, exactly, for every program case', async () => {
    const cases = pageCases();
    assert.ok(cases.length > 40, `only ${cases.length} cases found`);
    const page = await browser.newPage();
    for (const { path, debug } of cases) {
        await page.goto('about:blank');
        await page.goto(`${origin}/${shareLink(readFileSync(`${path}.vorn`), debug)}`);
        await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
        const name = path.slice(root.length + 1);
        assert.deepEqual(await lastRun(page), {
            stdout: readFileSync(`${path}.out`),
            status: Number(readFileSync(`${path}.status`, 'utf8')),
        }, name);
        const status = Number(readFileSync(`${path}.status`, 'utf8'));
        assert.equal(await text(page, '#status'), `exit status ${status}`, name);
    }
    await page.close();
});

test('a share link that holds no program runs nothing and says so', async () => {
    for (const fragment of ['#code=%%%not-base64', '#code=ab$cd&debug=1']) {
        const page = await openPage(fragment);
        assert.equal(await text(page, '#notice'), 'The link holds no program that can be read.', fragment);
        assert.equal(await text(page, '#output'), '', fragment);
        assert.equal(await text(page, '#status'), '', fragment);
        assert.equal(await page.evaluate(() => window.vornPlayground.lastRun), null, fragment);
        await page.close();
    }
});

test('diagnostics and colours come from the analysis that vorn-check reports', async () => {
    // An emoji is two UTF-16 units and four bytes: the page counts columns as the editor does.
    const program = 'print "😀"; print 5abc;\r\nprint;\nprint "open';
    const page = await openPage(shareLink(Buffer.from(program)));
    await page.waitForSelector('#diagnostics li button');
    const shown = await page.$$eval('#diagnostics li button:first-child', (items) => items.map((item) => item.textContent));
    const checked = JSON.parse(spawnSync(vornCheck, ['--hints', '--format=json', '-'], { input: program }).stdout);
    const lines = program.split('\n').map((line) => Buffer.from(line));
    const utf16Column = (line, byteColumn) => lines[line - 1].subarray(0, byteColumn - 1).toString('utf8').length + 1;
    assert.deepEqual(shown, checked.map((d) =>
        `${d.line}:${utf16Column(d.line, d.column)} ${d.severity === 'note' ? 'hint' : d.severity}${d.message} [${d.code}]`));
    // The second line's first word is "\rprint", which is no keyword.
    assert.deepEqual(await page.$$eval('.vorn-keyword', (words) => words.map((word) => word.textContent)), ['print', 'print', 'print']);
    // "\rprint" is a string word; its carriage return is drawn as a mark, not as text.
    assert.deepEqual(await page.$$eval('.vorn-string', (words) => words.map((word) => word.textContent)), ['"😀"', 'print', '"open']);
    assert.deepEqual(await page.$$eval('.vorn-number', (words) => words.map((word) => word.textContent)), ['5abc']);
    // The carriage return stays in the text, shown for what it is.
    assert.deepEqual(await page.$$eval('.cm-specialChar', (marks) => marks.map((mark) => [mark.title, mark.ariaLabel])),
        [['U+000D carriage return', 'U+000D carriage return']]);
    assert.ok((await page.$$('.cm-lintRange-warning')).length >= 1);
    if (screenshots) {
        await page.setViewport({ width: 1200, height: 700 });
        await page.screenshot({ path: join(screenshots, 'desktop.png') });
    }
    await page.close();
});

test('a Fix button mends its diagnostic, and hints show what each print writes', async () => {
    const page = await openPage(shareLink(Buffer.from('print 7\nprint 8;\nexit 300;')));
    await page.waitForSelector('#diagnostics button.fix');
    const fixes = await page.$$eval('#diagnostics button.fix', (buttons) => buttons.map((button) => button.title));
    // The 8 that the joined word leaves over has no effect: removing it is offered too.
    assert.deepEqual(fixes, ['Insert the missing `;`', 'Remove the word']);
    // The partial number the joined word makes is told under the joined word, not on its own.
    assert.deepEqual(await page.$$eval('#diagnostics li .note', (notes) => notes.map((note) => note.textContent)),
        ['note, line 1: prints 7: only `7` of `7print` is read as a number [partial-number]']);
    // What the joined print writes is shown after its statement's end, not inside the
    // statement on the next line, where `print → 7 8;` would read as if `print 8` wrote it.
    await page.waitForFunction(() => document.querySelectorAll('.vorn-hint').length === 2);
    assert.deepEqual(await page.$$eval('.vorn-hint', (hints) => hints.map((hint) => hint.closest('.cm-line').textContent)),
        ['print 8;\u2192 7', 'exit 300;\u2192 status 44']);
    await page.click('#diagnostics button.fix');
    const text = () => page.evaluate(() => window.vornPlayground.view.state.doc.toString());
    assert.equal(await text(), 'print 7;\nprint 8;\nexit 300;');
    // The analysis of the mended text: only the exit status is left, and the hints show
    // what the two prints write and the status the shell sees.
    await page.waitForFunction(() => document.querySelectorAll('#diagnostics li').length === 1 &&
        document.querySelector('#diagnostics li').textContent.includes('exit-status-range'));
    await page.waitForFunction(() => document.querySelectorAll('.vorn-hint').length === 3);
    assert.deepEqual(await page.$$eval('.vorn-hint', (hints) => hints.map((hint) => hint.textContent)),
        ['\u2192 7', '\u2192 8', '\u2192 status 44']);
    await page.close();
});

test('Fix all makes what vorn-check --fix makes, and shows only where it has something to make', async () => {
    const program = '\ufeffprint 1;\r\nprint\t2;\r\nprint 3\r\nexit 3;\r\n';
    const folder = mkdtempSync(join(tmpdir(), 'vorn-fix-'));
    let fixed;
    try {
        spawnSync('sh', ['-c', 'cat > "$0"', join(folder, 'program.vorn')], { input: program });
        assert.equal(spawnSync(vornCheck, ['--fix', 'program.vorn'], { cwd: folder }).status, 0);
        fixed = readFileSync(join(folder, 'program.vorn'), 'utf8');
    } finally {
        rmSync(folder, { recursive: true });
    }
    assert.equal(fixed, 'print 1;\nprint 2;\nprint 3;\nexit 3;\n');
    const page = await openPage(shareLink(Buffer.from(program)));
    await page.waitForSelector('#fix-all:not([hidden])');
    await page.click('#fix-all');
    const text = () => page.evaluate(() => window.vornPlayground.view.state.doc.toString());
    assert.equal(await text(), fixed);
    // Nothing is left to fix, so the button goes; one undo takes the whole change back.
    await page.waitForSelector('#fix-all[hidden]', { hidden: true });
    await page.waitForSelector('#diagnostics li.none');
    await page.focus('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    assert.equal(await text(), program);
    await page.close();
});

test('a no-break space shows marked, and Fix all makes it a blank', async () => {
    const page = await openPage(shareLink(Buffer.from('print\u00a05;')));
    await page.waitForSelector('#fix-all:not([hidden])');
    assert.deepEqual(await page.$$eval('.cm-specialChar', (marks) => marks.map((mark) => mark.title)), ['U+00A0 no-break space']);
    const messages = await page.$$eval('#diagnostics li', (items) => items.map((item) => item.textContent));
    assert.ok(messages.some((m) => m.includes('U+00A0 NO-BREAK SPACE is not a space') && m.includes('[lookalike]')), messages.join('\n'));
    await page.click('#fix-all');
    assert.equal(await page.evaluate(() => window.vornPlayground.view.state.doc.toString()), 'print 5;');
    await page.close();
});

const shownProgram = (page) => page.evaluate(() => window.vornPlayground.view.state.doc.toString());

test('after Share, an edit brings the address and the notice up to date, and a reload keeps it', async () => {
    const page = await openPage();
    await page.browserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-sanitized-write']);
    await typeProgram(page, 'print 1;');
    await page.click('#share');
    await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
    assert.equal(await text(page, '#notice'), 'Link copied.');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${origin}/${shareLink(Buffer.from('print 1;'))}`);

    const edited = 'print 1;\nprint 2;';
    await page.click('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('End');
    await page.keyboard.up('Control');
    await page.keyboard.press('Enter');
    await page.keyboard.type('print 2;');
    assert.equal(await shownProgram(page), edited);
    assert.equal(await text(page, '#notice'), '');
    assert.equal(await page.evaluate(() => location.hash), shareLink(Buffer.from(edited)));
    // The switch goes into the address as well.
    await page.click('#debug');
    assert.equal(await page.evaluate(() => location.hash), shareLink(Buffer.from(edited), true));

    await page.reload();
    await waitForReady(page);
    assert.equal(await shownProgram(page), edited);
    assert.deepEqual(await lastRun(page), runNative(edited, ['--debug']));
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('a page opened without a share link starts from the last program written, a link from its own', async () => {
    const context = await browser.createBrowserContext();
    const kept = 'print "kept";\r\nexit 4;';
    const first = await openPage(shareLink(Buffer.from(kept)), { context });
    // Opening a link is no edit: nothing is kept yet, and the link stays as it came.
    await first.goto('about:blank');
    await first.goto(`${origin}/`);
    await waitForReady(first);
    const hello = readFileSync(join(root, 'examples/hello.vorn'), 'utf8');
    assert.equal(await shownProgram(first), hello);
    // Put in whole, as a paste would put it: a carriage return cannot be typed.
    await first.evaluate((program) => window.vornPlayground.view.dispatch({
        changes: { from: 0, to: window.vornPlayground.view.state.doc.length, insert: program },
    }), kept);
    await first.close();

    for (const [fragment, program] of [['', kept], [shareLink(Buffer.from('print 9;')), 'print 9;'], ['', kept]]) {
        const page = await openPage(fragment, { context });
        assert.equal(await shownProgram(page), program, fragment);
        assert.deepEqual(await lastRun(page), runNative(program), fragment);
        assert.equal(await page.evaluate(() => location.hash), fragment);
        await page.close();
    }
    await context.close();
});

test('on a phone-sized screen in dark mode the page fits and runs from the keyboard', async () => {
    const page = await openPage('', { viewport: { width: 390, height: 844, isMobile: true }, dark: true });
    // The analysis runs on load too: the hello example has nothing to report.
    await page.waitForSelector('#diagnostics li.none');
    const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide in a ${widths[1]} px screen`);
    const background = await page.$eval('body', (body) => getComputedStyle(body).backgroundColor);
    assert.notEqual(background, 'rgb(255, 255, 255)');
    // Tab from the start of the page reaches the Run button first.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'run');
    const previous = await page.evaluateHandle(() => window.vornPlayground.lastRun);
    await page.keyboard.press('Enter');
    await waitForRun(page, previous);
    if (screenshots) await page.screenshot({ path: join(screenshots, 'phone-dark.png'), fullPage: true });
    await page.close();
});

test('nothing the page loads comes from anywhere but its own folder', () => {
    assert.ok(requests.length > 0);
    const foreign = requests.filter((url) => !url.startsWith(`${origin}/`) && url !== 'about:blank' && !url.startsWith('data:'));
    assert.deepEqual(foreign, []);
});
