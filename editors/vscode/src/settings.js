// The extension's settings, read in one place: the names here are the ones package.json
// contributes under "configuration".
'use strict';
const vscode = require('vscode');

const kServerPath = 'rovan.server.path';
const kAssemblerPath = 'rovan.assembler.path';
const kDebuggerPath = 'rovan.debugger.path';

// A setting left empty means the program of that name on the PATH.
function programPath(setting, fallback) {
  const value = vscode.workspace.getConfiguration().get(setting);
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

module.exports = {
  kServerPath,
  kAssemblerPath,
  kDebuggerPath,
  serverPath: () => programPath(kServerPath, 'rovan-lsp'),
  assemblerPath: () => programPath(kAssemblerPath, 'rovan'),
  debuggerPath: () => programPath(kDebuggerPath, 'rovan-dap'),
};
