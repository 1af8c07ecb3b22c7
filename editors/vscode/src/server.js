// rovan-lsp, the assembler as a language server, for every ROVAN source. A client is bound to
// the command it started, so a new server path means a new client: the old one is stopped first.
'use strict';
const vscode = require('vscode');
const {LanguageClient} = require('vscode-languageclient/node');
const settings = require('./settings');

let client;
// Starts and stops run one after another: a setting changed twice quickly must not leave two
// servers running.
let pending = Promise.resolve();

function stop() {
  const stopping = client;
  client = undefined;
  return stopping ? stopping.stop().catch(() => undefined) : Promise.resolve();
}

async function start() {
  await stop();
  const command = settings.serverPath();
  client = new LanguageClient('rovan', 'ROVAN language server', {command, args: []},
                              {documentSelector: [{language: 'rovan'}]});
  try {
    await client.start();
  } catch (error) {
    vscode.window.showErrorMessage(
        `ROVAN: the language server '${command}' did not start (${error.message || error}); ` +
        `set ${settings.kServerPath} to the path of rovan-lsp.`);
  }
}

function restart() {
  pending = pending.then(start, start);
  return pending;
}

function register(context) {
  context.subscriptions.push(
      vscode.commands.registerCommand('rovan.restartServer', restart),
      vscode.workspace.onDidChangeConfiguration((event) => {
        if (event.affectsConfiguration(settings.kServerPath)) {
          restart();
        }
      }));
  return restart();
}

module.exports = {register, stop: () => (pending = pending.then(stop, stop))};
