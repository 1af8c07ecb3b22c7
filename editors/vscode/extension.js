// Starts rovan-lsp, the assembler's language server, for every ROVAN source; the grammar in
// syntaxes/ still does the colouring.
'use strict';
const vscode = require('vscode');
const {LanguageClient} = require('vscode-languageclient/node');

let client;

function activate() {
  const command = vscode.workspace.getConfiguration('rovan').get('server.path') || 'rovan-lsp';
  client = new LanguageClient('rovan', 'ROVAN language server', {command, args: []},
                              {documentSelector: [{language: 'rovan'}]});
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = {activate, deactivate};
