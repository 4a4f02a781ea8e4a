// The program editor: CodeMirror with lines that end at line feeds alone (as vorn reads a
// file; a carriage return stays in the text, shown as a control character), colours and
// diagnostics from the interpreter's own analysis.
import { history, defaultKeymap, historyKeymap, isolateHistory } from '@codemirror/commands';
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
    WidgetType,
} from '@codemirror/view';

const setWords = StateEffect.define();

// Marked as special characters beside those CodeMirror marks itself: Unicode spaces, which
// separate no words, and the invisible characters and direction controls it leaves unmarked.
const lookalikeSpaces = /[\u00a0\u1680\u180e\u2000-\u200a\u200c\u200d\u202a-\u202c\u202f\u205f\u2060-\u2064\u2068\u3000]/;

// The names that the marks of special characters give in their titles, after the code point:
// those the editor marks itself and the lookalike spaces above.
const specialNames = new Map([
    [0x00, 'null'], [0x07, 'bell'], [0x08, 'backspace'], [0x0b, 'line tabulation'],
    [0x0c, 'form feed'], [0x0d, 'carriage return'], [0x1b, 'escape'], [0x7f, 'delete'],
    [0x00a0, 'no-break space'], [0x00ad, 'soft hyphen'], [0x061c, 'arabic letter mark'],
    [0x1680, 'ogham space mark'], [0x180e, 'mongolian vowel separator'], [0x2000, 'en quad'],
    [0x2001, 'em quad'], [0x2002, 'en space'], [0x2003, 'em space'], [0x2004, 'three-per-em space'],
    [0x2005, 'four-per-em space'], [0x2006, 'six-per-em space'], [0x2007, 'figure space'],
    [0x2008, 'punctuation space'], [0x2009, 'thin space'], [0x200a, 'hair space'],
    [0x200b, 'zero width space'], [0x200c, 'zero width non-joiner'], [0x200d, 'zero width joiner'],
    [0x200e, 'left-to-right mark'], [0x200f, 'right-to-left mark'], [0x2028, 'line separator'],
    [0x2029, 'paragraph separator'], [0x202a, 'left-to-right embedding'], [0x202b, 'right-to-left embedding'],
    [0x202c, 'pop directional formatting'], [0x202d, 'left-to-right override'],
    [0x202e, 'right-to-left override'], [0x202f, 'narrow no-break space'], [0x205f, 'medium mathematical space'],
    [0x2060, 'word joiner'], [0x2061, 'function application'], [0x2062, 'invisible times'],
    [0x2063, 'invisible separator'], [0x2064, 'invisible plus'], [0x2066, 'left-to-right isolate'],
    [0x2067, 'right-to-left isolate'], [0x2068, 'first strong isolate'], [0x2069, 'pop directional isolate'],
    [0x3000, 'ideographic space'], [0xfeff, 'zero width no-break space'], [0xfff9, 'interlinear annotation anchor'],
    [0xfffa, 'interlinear annotation separator'], [0xfffb, 'interlinear annotation terminator'],
    [0xfffc, 'object replacement character'],
]);

// "U+000D carriage return": what a special character's mark is called, in its title and to a
// screen reader.
export function specialCharLabel(code) {
    const point = `U+${code.toString(16).toUpperCase().padStart(4, '0')}`;
    const name = specialNames.get(code);
    return name === undefined ? point : `${point} ${name}`;
}

function renderSpecialChar(code, _description, placeholder) {
    const mark = document.createElement('span');
    mark.className = 'cm-specialChar';
    mark.textContent = placeholder;
    mark.title = specialCharLabel(code);
    mark.setAttribute('aria-label', mark.title);
    return mark;
}

// What a print writes, or the status an exit ends with, shown after its operand.
class HintWidget extends WidgetType {
    constructor(label) {
        super();
        this.label = label;
    }

    eq(other) {
        return other.label === this.label;
    }

    toDOM() {
        const hint = document.createElement('span');
        hint.className = 'vorn-hint';
        hint.textContent = this.label;
        return hint;
    }
}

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

// The consequences told with a diagnostic, a line each under its message.
export function noteLines(diagnostic) {
    return (diagnostic.related ?? []).map(
        (related) => `note, line ${related.from[0] + 1}: ${related.message} [${related.code}]`,
    );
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
    for (const hint of analysis.hints ?? []) {
        marks.push(Decoration.widget({ widget: new HintWidget(hint.label), side: 1 }).range(offsetOf(doc, hint.at)));
    }
    const diagnostics = analysis.diagnostics.map((diagnostic) => ({
        from: offsetOf(doc, diagnostic.from),
        to: offsetOf(doc, diagnostic.to),
        severity: diagnostic.severity,
        message: [`${diagnostic.message} [${diagnostic.code}]`, ...noteLines(diagnostic)].join('\n'),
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
                highlightSpecialChars({ addSpecialChars: lookalikeSpaces, render: renderSpecialChar }),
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

// Makes the edits of one of the analysis's fixes, as one change that undo takes back whole.
export function applyFix(view, fix) {
    const doc = view.state.doc;
    const changes = fix.edits.map((edit) => ({ from: offsetOf(doc, edit.from), to: offsetOf(doc, edit.to), insert: edit.text }));
    view.dispatch({ changes });
}

// Makes the document `text`, as one change of the part between what the two share at their
// start and end, so that undo takes it back whole and the rest keeps its place.
export function changeTo(view, text) {
    const old = view.state.doc.toString();
    let from = 0;
    while (from < old.length && from < text.length && old[from] === text[from]) from += 1;
    let same = 0;
    while (same < old.length - from && same < text.length - from &&
           old[old.length - 1 - same] === text[text.length - 1 - same]) same += 1;
    // A step of its own in the history, however soon after another change it comes.
    view.dispatch({
        changes: { from, to: old.length - same, insert: text.slice(from, text.length - same) },
        annotations: isolateHistory.of('full'),
    });
}

export function replaceText(view, text) {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}
