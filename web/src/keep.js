// The last program written in the page, kept in the browser's local storage so that a page
// opened later, without a share link, starts from it.

const key = 'vorn-playground.program';

// The kept program, or null when there is none or the browser keeps nothing for the page.
export function keptProgram() {
    try {
        return localStorage.getItem(key);
    } catch {
        return null;
    }
}

export function keepProgram(text) {
    try {
        localStorage.setItem(key, text);
    } catch {
        // Too big to keep, or storage refused: an older program must not come back instead.
        try {
            localStorage.removeItem(key);
        } catch {
            // Storage is not there at all: there is nothing to forget either.
        }
    }
}
