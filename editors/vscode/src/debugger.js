// rovan-dap, the debugger: VS Code starts it for every debug session of type `rovan`, from the
// path its setting names at the moment the session starts. A session started without a
// launch.json (F5 on an open source) debugs that source.
'use strict';
const vscode = require('vscode');
const settings = require('./settings');

const kType = 'rovan';

const adapterFactory = {
  createDebugAdapterDescriptor: () => new vscode.DebugAdapterExecutable(settings.debuggerPath(), []),
};

const configurationProvider = {
  resolveDebugConfiguration: (folder, configuration) => {
    if (configuration.type || configuration.request || configuration.name)
      return configuration;
    const editor = vscode.window.activeTextEditor;
    if (!editor || editor.document.languageId !== 'rovan') {
      vscode.window.showErrorMessage(
          'ROVAN: open a .rvn source to debug it, or add a launch configuration of type rovan.');
      return undefined;
    }
    return {
      type: kType,
      request: 'launch',
      name: 'Debug the open source',
      program: editor.document.uri.fsPath,
      stopOnEntry: true,
    };
  },
};

function register(context) {
  context.subscriptions.push(
      vscode.debug.registerDebugAdapterDescriptorFactory(kType, adapterFactory),
      vscode.debug.registerDebugConfigurationProvider(kType, configurationProvider));
}

module.exports = {register};
