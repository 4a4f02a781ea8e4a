// Puts the TextMate grammar, which lives in editors/textmate/, and the project's licence into
// the extension's folder before it is packaged: a package holds only files below its folder.
const {copyFileSync, mkdirSync} = require('node:fs');
const {join} = require('node:path');

const here = join(__dirname, '..');
mkdirSync(join(here, 'syntaxes'), {recursive: true});
copyFileSync(join(here, '..', 'textmate', 'vorn.tmLanguage.json'), join(here, 'syntaxes', 'vorn.tmLanguage.json'));
copyFileSync(join(here, '..', '..', 'LICENSE'), join(here, 'LICENSE'));
