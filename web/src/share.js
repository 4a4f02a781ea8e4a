// Share links: a program travels in the page's fragment as #code=<base64url of its bytes,
// without padding>, and a trace is asked for with &debug=1.

const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
const values = new Map([...alphabet].map((letter, value) => [letter, value]));

export function encodeBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 3) {
        const chunk = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
        const letters = Math.min(4, Math.ceil(((bytes.length - i) * 8) / 6));
        for (let k = 0; k < letters; k++) text += alphabet[(chunk >> (18 - 6 * k)) & 63];
    }
    return text;
}

// The bytes, or null when `text` is not base64url: a letter outside the alphabet, a length
// that no byte count gives, or stray bits in its last letter.
export function decodeBase64Url(text) {
    if (text.length % 4 === 1) return null;
    const bytes = new Uint8Array(Math.floor((text.length * 6) / 8));
    let bits = 0;
    let held = 0;
    let next = 0;
    for (const letter of text) {
        const value = values.get(letter);
        if (value === undefined) return null;
        held = (held << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes[next++] = (held >> bits) & 255;
            held &= (1 << bits) - 1;
        }
    }
    return held === 0 ? bytes : null;
}

// What a fragment asks for: { code: Uint8Array, debug } or null when it holds no program.
export function readFragment(fragment) {
    const fields = new URLSearchParams(fragment.replace(/^#/, ''));
    const code = fields.get('code');
    if (code === null) return null;
    const bytes = decodeBase64Url(code);
    return bytes === null ? null : { code: bytes, debug: fields.get('debug') === '1' };
}

export function fragmentFor(bytes, debug) {
    return `#code=${encodeBase64Url(bytes)}${debug ? '&debug=1' : ''}`;
}

// `fragment` with its debug field set to `debug`, its program kept byte for byte.
export function withDebug(fragment, debug) {
    const code = new URLSearchParams(fragment.replace(/^#/, '')).get('code') ?? '';
    return `#code=${code}${debug ? '&debug=1' : ''}`;
}
