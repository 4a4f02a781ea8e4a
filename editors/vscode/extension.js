// The VS Code client: starts vorn-ls over stdio for vorn documents.
const vscode = require('vscode');
const {LanguageClient, TransportKind} = require('vscode-languageclient/node');

let client;

function activate(context) {
    const command = vscode.workspace.getConfiguration('vorn').get('server.path', 'vorn-ls');
    client = new LanguageClient('vorn', 'vorn-ls',
        {command, transport: TransportKind.stdio},
        {documentSelector: [{language: 'vorn'}]});
    context.subscriptions.push(client);
    return client.start();
}

function deactivate() {
    return client ? client.stop() : undefined;
}

module.exports = {activate, deactivate};
