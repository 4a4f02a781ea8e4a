// Tokenizes vorn with the TextMate grammar and checks that keywords, numbers, booleans,
// string literals and escapes get the scopes that match how the interpreter classifies them.
import assert from 'node:assert/strict';
import {readFileSync, readdirSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';
import oniguruma from 'vscode-oniguruma';
import textmate from 'vscode-textmate';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');

async function loadGrammar() {
    const wasm = readFileSync(join(here, 'node_modules', 'vscode-oniguruma', 'release', 'onig.wasm'));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new textmate.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
            createOnigString: (text) => new oniguruma.OnigString(text),
        }),
        loadGrammar: async () => textmate.parseRawGrammar(
            readFileSync(join(root, 'editors', 'textmate', 'vorn.tmLanguage.json'), 'utf8'),
            'vorn.tmLanguage.json'),
    });
    return registry.loadGrammar('source.vorn');
}

// The innermost scope of the token that starts at `offset` in `line`.
function scopeAt(grammar, line, offset) {
    const {tokens} = grammar.tokenizeLine(line, textmate.INITIAL);
    const token = tokens.find((t) => t.startIndex === offset);
    assert.ok(token, `no token starts at ${offset} in ${JSON.stringify(line)}`);
    return token.scopes[token.scopes.length - 1];
}

const grammar = await loadGrammar();

// Each word stands in `print WORD;`, at offset 6, and must get a scope of its class.
const words = [
    ['print', 'keyword.control.vorn'],
    ['exit', 'keyword.control.vorn'],
    ['fun', 'keyword.other.vorn'],
    ['int', 'keyword.other.vorn'],
    ['-', 'keyword.operator.arithmetic.vorn'],
    ['(', 'punctuation.section.group.vorn'],
    ['Print', 'string.unquoted.vorn'],
    ['printx', 'string.unquoted.vorn'],
    ['hello', 'string.unquoted.vorn'],
    ['--5', 'string.unquoted.vorn'],
    ['5', 'constant.numeric.vorn'],
    ['-2', 'constant.numeric.vorn'],
    ['3.14', 'constant.numeric.vorn'],
    ['5abc', 'constant.numeric.vorn'],
    ['0x10', 'constant.numeric.vorn'],
    ['1e999', 'constant.numeric.vorn'],
    ['.5', 'constant.numeric.vorn'],
    ['inf', 'constant.numeric.vorn'],
    ['information', 'constant.numeric.vorn'],
    ['nano', 'constant.numeric.vorn'],
    ['true', 'constant.language.boolean.vorn'],
    ['false', 'constant.language.boolean.vorn'],
    ['True', 'string.unquoted.vorn'],
    ['true1', 'string.unquoted.vorn'],
    ['"5"', 'string.quoted.double.vorn'],
    ['"a; b"', 'string.quoted.double.vorn'],
    ['\\;', 'constant.character.escape.vorn'],
];

test('words get the scope of their class', () => {
    for (const [word, scope] of words) {
        assert.equal(scopeAt(grammar, `print ${word};`, 6), scope, `for the word ${word}`);
    }
});

test('escapes inside a literal are marked, and do not end it', () => {
    const line = 'print "say \\"hi\\"" 5;';
    const {tokens} = grammar.tokenizeLine(line, textmate.INITIAL);
    const escapes = tokens.filter((t) => t.scopes.includes('constant.character.escape.vorn'));
    assert.equal(escapes.length, 2);
    assert.ok(escapes.every((t) => t.scopes.includes('string.quoted.double.vorn')));
    assert.equal(scopeAt(grammar, line, line.indexOf('5')), 'constant.numeric.vorn');
});

test('every print in the examples is a keyword', () => {
    const folder = join(root, 'examples');
    for (const file of readdirSync(folder).filter((name) => name.endsWith('.vorn'))) {
        for (const line of readFileSync(join(folder, file), 'utf8').split('\n')) {
            const at = line.indexOf('print ');
            if (at === 0) assert.equal(scopeAt(grammar, line, 0), 'keyword.control.vorn', `${file}: ${line}`);
        }
    }
});

test('a #! first line is a comment, and only the first', () => {
    const first = grammar.tokenizeLine('#!/usr/bin/env vorn', textmate.INITIAL);
    assert.equal(first.tokens[0].scopes.at(-1), 'comment.line.number-sign.shebang.vorn');
    const second = grammar.tokenizeLine('#!x print 5;', first.ruleStack);
    assert.ok(!second.tokens[0].scopes.some((scope) => scope.startsWith('comment')));
});
