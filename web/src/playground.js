// The playground page: runs the editor's program (or a share link's bytes, exactly) through
// the interpreter's module and shows what the command line would write and its exit status.
import examples from 'vorn-examples';
import { EditorSelection } from '@codemirror/state';
import { analysisTransaction, applyFix, changeTo, createEditor, noteLines, offsetOf, replaceText } from './editor.js';
import { keepProgram, keptProgram } from './keep.js';
import { analyseProgram, loadInterpreter, runProgram } from './runner.js';
import { fragmentFor, readFragment, withDebug } from './share.js';

const element = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const analysisDelay = 200;

const state = { module: null, view: null, analysisTimer: 0, lastRun: null, openingLink: false, noticeUntilEdit: false };
// For tests and the curious: the last run's raw bytes and status.
window.vornPlayground = state;

function notify(text) {
    element('notice').textContent = text;
    state.noticeUntilEdit = false;
}

// A notice about the program as it was (a link made or unreadable), which an edit makes stale.
function notifyUntilEdit(text) {
    notify(text);
    state.noticeUntilEdit = true;
}

const sharesProgram = () => location.hash.startsWith('#code=');

// Once the address holds a link to the program, it holds a link to the program as it is now,
// so that reloading the page brings back what the editor shows.
function keepAddressInStep() {
    if (!sharesProgram()) return;
    history.replaceState(null, '', fragmentFor(encoder.encode(state.view.state.doc.toString()), element('debug').checked));
}

// The switch is part of the link too; the program stays as the address has it.
function keepDebugInStep() {
    if (sharesProgram()) history.replaceState(null, '', withDebug(location.hash, element('debug').checked));
}

function programEdited(view) {
    if (state.noticeUntilEdit) notify('');
    keepAddressInStep();
    keepProgram(view.state.doc.toString());
}

function programChanged(view) {
    // The program a link opens is the link's, not an edit: it stays as the link has it.
    if (!state.openingLink) programEdited(view);
    scheduleAnalysis(view);
}

function showRun(run) {
    state.lastRun = run;
    // What a terminal shows: UTF-8, with U+FFFD for bytes that are none.
    element('output').textContent = new TextDecoder().decode(run.stdout);
    const status = element('status');
    status.classList.toggle('failed', run.status === null);
    status.textContent = run.status === null ? `stopped: ${run.failure}` : `exit status ${run.status}`;
}

async function run(bytes) {
    if (state.module === null) return;
    element('status').textContent = 'running…';
    showRun(await runProgram(state.module, bytes, { debug: element('debug').checked }));
}

const runEditor = () => run(encoder.encode(state.view.state.doc.toString()));

function showDiagnostics(view, analysis) {
    const list = element('diagnostics');
    list.replaceChildren();
    // Every evident fix at once, where there is one: the text vorn-check --fix would write.
    const fixAll = element('fix-all');
    fixAll.hidden = analysis.fixed === null;
    fixAll.onclick = analysis.fixed === null ? null : () => {
        changeTo(view, analysis.fixed);
        view.focus();
    };
    for (const diagnostic of analysis.diagnostics) {
        const [line, column] = diagnostic.from;
        const item = document.createElement('li');
        item.className = diagnostic.severity;
        const button = document.createElement('button');
        button.type = 'button';
        const where = document.createElement('span');
        where.className = 'where';
        where.textContent = `${line + 1}:${column + 1} ${diagnostic.severity}`;
        button.append(where, `${diagnostic.message} [${diagnostic.code}]`);
        button.addEventListener('click', () => {
            const anchor = offsetOf(view.state.doc, diagnostic.from);
            view.dispatch({ selection: EditorSelection.cursor(anchor), scrollIntoView: true });
            view.focus();
        });
        item.append(button);
        // The preferred fix, or the one offered, a click away.
        const fix = diagnostic.fixes.find((f) => f.preferred) ?? diagnostic.fixes[0];
        if (fix !== undefined) {
            const mend = document.createElement('button');
            mend.type = 'button';
            mend.className = 'fix';
            mend.textContent = 'Fix';
            mend.title = fix.title;
            mend.setAttribute('aria-label', `Fix: ${fix.title}`);
            mend.addEventListener('click', () => {
                applyFix(view, fix);
                view.focus();
            });
            item.append(mend);
        }
        for (const note of noteLines(diagnostic)) {
            const told = document.createElement('p');
            told.className = 'note';
            told.textContent = note;
            item.append(told);
        }
        list.append(item);
    }
    if (analysis.diagnostics.length === 0) {
        const item = document.createElement('li');
        item.className = 'none';
        item.textContent = 'None: the program does what it seems to.';
        list.append(item);
    }
}

async function analyse(view) {
    if (state.module === null) return;
    const doc = view.state.doc;
    const analysis = await analyseProgram(state.module, encoder.encode(doc.toString()));
    if (view.state.doc !== doc) return;  // edited meanwhile: the next analysis is on its way
    view.dispatch(analysisTransaction(view.state, analysis));
    showDiagnostics(view, analysis);
}

function scheduleAnalysis(view) {
    clearTimeout(state.analysisTimer);
    state.analysisTimer = setTimeout(() => analyse(view).catch((error) => notify(String(error))), analysisDelay);
}

// A share link runs its bytes at once and exactly; the editor shows them as text.
// Runs the program a share link holds. Answers whether the page had a link to open, readable
// or not: a link that holds no program runs nothing, rather than something it does not hold.
async function openFragment() {
    const shared = readFragment(location.hash);
    if (shared === null) {
        if (!sharesProgram()) return false;
        notifyUntilEdit('The link holds no program that can be read.');
        return true;
    }
    element('debug').checked = shared.debug;
    // The link's bytes as text, a byte-order mark at the start included.
    state.openingLink = true;
    try {
        replaceText(state.view, new TextDecoder('utf-8', { ignoreBOM: true }).decode(shared.code));
    } finally {
        state.openingLink = false;
    }
    await run(shared.code);
    return true;
}

function share() {
    const fragment = fragmentFor(encoder.encode(state.view.state.doc.toString()), element('debug').checked);
    history.replaceState(null, '', fragment);
    const link = location.href;
    if (navigator.clipboard === undefined) {
        notifyUntilEdit('The link is in the address bar.');
        return;
    }
    const text = state.view.state.doc;
    // Said only of the program the link holds: not once an edit has come in meanwhile.
    const tell = (notice) => {
        if (state.view.state.doc === text) notifyUntilEdit(notice);
    };
    navigator.clipboard.writeText(link).then(() => tell('Link copied.'), () => tell('The link is in the address bar.'));
}

function fillExamples() {
    const menu = element('examples');
    for (const [index, example] of examples.entries()) menu.append(new Option(example.name, String(index)));
    menu.addEventListener('change', () => {
        const example = examples[Number(menu.value)];
        if (example === undefined) return;
        replaceText(state.view, example.text);
        runEditor();
    });
}

async function start() {
    const hello = examples.find((example) => example.name === 'hello');
    // A share link's program replaces this once the module is loaded.
    const kept = sharesProgram() ? null : keptProgram();
    state.view = createEditor(element('editor'), {
        text: kept ?? hello?.text ?? '',
        label: 'Program',
        onChange: programChanged,
        onRun: runEditor,
    });
    fillExamples();
    element('run').addEventListener('click', runEditor);
    element('share').addEventListener('click', share);
    element('debug').addEventListener('change', keepDebugInStep);
    document.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && (event.ctrlKey || event.metaKey) && !event.defaultPrevented) {
            event.preventDefault();
            runEditor();
        }
    });
    window.addEventListener('hashchange', openFragment);
    try {
        state.module = await loadInterpreter(new URL('vorn.wasm', import.meta.url));
    } catch (error) {
        notify(`The interpreter could not be loaded: ${error.message}`);
        return;
    }
    element('run').disabled = false;
    if (!(await openFragment())) await runEditor();
    scheduleAnalysis(state.view);
    document.body.dataset.ready = 'true';
}

start();
