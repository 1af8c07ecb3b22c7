// The extension's front door. Each feature is a module with one `register(context)` that adds its
// commands, providers and listeners to the context's subscriptions, so a new feature is one more
// module and one more line below; esbuild bundles them into
// dist/extension.js, the file VS Code loads.
'use strict';
const server = require('./server');
const buildTask = require('./build_task');
const debuggerModule = require('./debugger');

function activate(context) {
  buildTask.register(context);
  debuggerModule.register(context);
  return server.register(context);
}

function deactivate() {
  return server.stop();
}

module.exports = {activate, deactivate};
