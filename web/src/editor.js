// The program editor: CodeMirror with lines that end at line feeds alone (as vorn reads a
// file; a carriage return stays in the text, shown as a control character), colours and
// diagnostics from the interpreter's own analysis.
import { history, defaultKeymap, historyKeymap } from '@codemirror/commands';
import { lintGutter, setDiagnostics } from '@codemirror/lint';
import { EditorState, StateEffect, StateField } from '@codemirror/state';
import {
    Decoration,
    EditorView,
    drawSelection,
    highlightActiveLine,
    highlightSpecialChars,
    keymap,
    lineNumbers,
} from '@codemirror/view';

const setWords = StateEffect.define();

// The words' colours, kept in place through edits until the next analysis replaces them.
const wordColours = StateField.define({
    create: () => Decoration.none,
    update(marks, transaction) {
        marks = marks.map(transaction.changes);
        for (const effect of transaction.effects) if (effect.is(setWords)) marks = effect.value;
        return marks;
    },
    provide: (field) => EditorView.decorations.from(field),
});

// The offset in `doc` of an analysis position: [line, column in UTF-16 units].
export function offsetOf(doc, [line, column]) {
    const { from, to } = doc.line(Math.min(line + 1, doc.lines));
    return Math.min(from + column, to);
}

// Turns the analysis of `doc` into effects and lint diagnostics for it.
export function analysisTransaction(state, analysis) {
    const doc = state.doc;
    const marks = analysis.words
        .map((word) => {
            const from = offsetOf(doc, word.from);
            const to = offsetOf(doc, word.to);
            const classes = `vorn-${word.class}${word.inert ? ' vorn-inert' : ''}`;
            return from < to ? Decoration.mark({ class: classes }).range(from, to) : null;
        })
        .filter((mark) => mark !== null);
    const diagnostics = analysis.diagnostics.map((diagnostic) => ({
        from: offsetOf(doc, diagnostic.from),
        to: offsetOf(doc, diagnostic.to),
        severity: diagnostic.severity,
        message: `${diagnostic.message} [${diagnostic.code}]`,
        markClass: diagnostic.unnecessary ? 'vorn-unnecessary' : undefined,
    }));
    const lint = setDiagnostics(state, diagnostics);
    return { effects: [setWords.of(Decoration.set(marks, true)), ...[lint.effects].flat()] };
}

// `onChange(view)` is called after each edit; `onRun()` on Ctrl-Enter (Cmd-Enter on a Mac).
export function createEditor(parent, { text, onChange, onRun, label }) {
    return new EditorView({
        parent,
        state: EditorState.create({
            doc: text,
            extensions: [
                EditorState.lineSeparator.of('\n'),
                lineNumbers(),
                history(),
                drawSelection(),
                highlightActiveLine(),
                highlightSpecialChars(),
                lintGutter(),
                wordColours,
                keymap.of([
                    { key: 'Mod-Enter', run: () => (onRun(), true) },
                    ...defaultKeymap,
                    ...historyKeymap,
                ]),
                EditorView.contentAttributes.of({ 'aria-label': label }),
                EditorView.updateListener.of((update) => {
                    if (update.docChanged) onChange(update.view);
                }),
            ],
        }),
    });
}

export function replaceText(view, text) {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}
