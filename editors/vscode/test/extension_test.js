// node extension_test.js EXTENSION_FOLDER
// Loads the bundled extension from an unpacked .vsix as VS Code would, with a stand-in for VS
// Code's API that records what the extension asks of it, and checks: the bundle needs nothing but
// `vscode` and Node's own modules; every command, setting, task type and problem matcher it uses
// is declared in its package.json; the build task runs the assembler the setting names in the
// source's folder; the language server is started from its setting, again by the restart command
// and when that setting changes, and a server that cannot start is reported with the setting to
// change.
'use strict';
const Module = require('module');
const path = require('path');
const fs = require('fs');
const {builtinModules} = require('module');

const folder = path.resolve(process.argv[2]);
const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'package.json'), 'utf8'));
const contributes = manifest.contributes;
let failures = 0;
function check(condition, what) {
  if (condition) {
    console.log(`ok: ${what}`);
  } else {
    failures++;
    console.log(`FAIL: ${what}`);
  }
}

// What the extension did, and the settings it reads.
const settings = {};
const commands = new Map();
const taskProviders = new Map();
const configurationListeners = [];
const adapterFactories = new Map();
const configurationProviders = new Map();
const errors = [];
const spawned = [];

// Anything the language client touches beyond what is modelled below is a no-op that returns
// another such no-op: the client only needs to get as far as starting its server.
function anything() {
  const target = function() {};
  return new Proxy(target, {
    get: (object, key) => key === 'then' ? undefined :
                          key === Symbol.toPrimitive ? () => '' : anything(),
    apply: () => anything(),
    construct: () => anything(),
  });
}
function disposable() {
  return {dispose() {}};
}
class Task {
  constructor(definition, scope, name, source, execution, matchers) {
    Object.assign(this, {definition, scope, name, source, execution, matchers});
  }
}
class DebugAdapterExecutable {
  constructor(command, args) {
    Object.assign(this, {command, args});
  }
}
class ProcessExecution {
  constructor(process, args, options) {
    Object.assign(this, {process, args, options});
  }
}
const modelled = {
  version: '1.90.0',
  workspace: {
    getConfiguration: () => ({get: (key) => settings[key], has: () => false, update() {}}),
    onDidChangeConfiguration: (listener) => {
      configurationListeners.push(listener);
      return disposable();
    },
    workspaceFolders: undefined,
    textDocuments: [],
  },
  commands: {
    registerCommand: (name, callback) => {
      commands.set(name, callback);
      return disposable();
    },
  },
  tasks: {
    registerTaskProvider: (type, provider) => {
      taskProviders.set(type, provider);
      return disposable();
    },
  },
  debug: {
    registerDebugAdapterDescriptorFactory: (type, factory) => {
      adapterFactories.set(type, factory);
      return disposable();
    },
    registerDebugConfigurationProvider: (type, provider) => {
      configurationProviders.set(type, provider);
      return disposable();
    },
  },
  window: {
    activeTextEditor: {document: {languageId: 'rovan', uri: {fsPath: '/work/firmware.rvn'}}},
    showErrorMessage: (message) => {
      errors.push(message);
      return Promise.resolve(undefined);
    },
  },
  Task,
  ProcessExecution,
  DebugAdapterExecutable,
  TaskScope: {Workspace: 'workspace'},
  TaskGroup: {Build: 'build'},
  TaskRevealKind: {Silent: 'silent'},
};
function stub(real) {
  return new Proxy(real, {
    get: (object, key) => key in object ? (typeof object[key] === 'object' && object[key] !== null &&
                                          !Array.isArray(object[key]) ? stub(object[key]) : object[key])
                                        : anything(),
  });
}
const vscode = stub(modelled);

// The server's process is recorded, not started: a process that failed to start.
const childProcess = require('child_process');
const recordingChildProcess = {
  ...childProcess,
  spawn: (command, args) => {
    spawned.push(command);
    throw new Error(`spawn ${command} ENOENT`);
  },
};

const required = new Set();
const load = Module._load;
Module._load = function(request, parent, isMain) {
  if (parent && parent.filename && parent.filename.startsWith(folder)) {
    required.add(request);
    if (request === 'vscode') return vscode;
    if (request === 'child_process' || request === 'node:child_process') return recordingChildProcess;
  }
  return load.apply(this, arguments);
};

const settle = () => new Promise((resolve) => setTimeout(resolve, 50));

async function main() {
  const entry = path.join(folder, manifest.main);
  check(fs.existsSync(entry), `package.json's main (${manifest.main}) is in the .vsix`);
  const extension = require(entry);
  const foreign = [...required].filter(
      (name) => name !== 'vscode' && !builtinModules.includes(name.replace(/^node:/, '')));
  check(foreign.length === 0, `the bundle needs only vscode and Node's modules (also: ${foreign})`);

  const declared = Object.keys(contributes.configuration.properties);
  check(declared.includes('rovan.server.path') && declared.includes('rovan.assembler.path'),
        'both program paths are settings');
  settings['rovan.server.path'] = '/opt/first/rovan-lsp';
  settings['rovan.assembler.path'] = '/opt/tools/rovan';
  const context = {subscriptions: []};
  await extension.activate(context);
  await settle();
  check(spawned.join() === '/opt/first/rovan-lsp', `the server is started from its setting (${spawned})`);
  check(errors.some((message) => message.includes("'/opt/first/rovan-lsp' did not start") &&
                                 message.includes('rovan.server.path')),
        `a server that cannot start is reported with the setting to change (${errors})`);

  const declaredCommands = contributes.commands.map((command) => command.command);
  check([...commands.keys()].every((name) => declaredCommands.includes(name)) &&
        commands.has('rovan.restartServer'), 'the restart command is registered and declared');
  await commands.get('rovan.restartServer')();
  await settle();
  check(spawned.length === 2 && spawned[1] === '/opt/first/rovan-lsp', 'the restart command starts it again');

  settings['rovan.server.path'] = '/opt/second/rovan-lsp';
  const change = (name) => ({affectsConfiguration: (section) => section === name});
  configurationListeners.forEach((listener) => listener(change('rovan.assembler.path')));
  await settle();
  check(spawned.length === 2, 'a change of another setting leaves the server alone');
  configurationListeners.forEach((listener) => listener(change('rovan.server.path')));
  await settle();
  check(spawned.length === 3 && spawned[2] === '/opt/second/rovan-lsp',
        `a new server path starts the server from there (${spawned})`);

  const types = contributes.taskDefinitions.map((definition) => definition.type);
  check(taskProviders.size === 1 && [...taskProviders.keys()].every((type) => types.includes(type)),
        'the build task is offered by a provider of a declared task type');
  const [task] = taskProviders.get('rovan').provideTasks();
  check(task.group === 'build', 'the task is a build task (Ctrl+Shift+B)');
  check(task.execution.process === '/opt/tools/rovan' &&
        task.execution.args.join(' ') === '--diagnostics ${fileBasenameNoExtension}' &&
        task.execution.options.cwd === '${fileDirname}',
        `the task runs the assembler of the setting in the source's folder (${JSON.stringify(task.execution)})`);
  const matchers = contributes.problemMatchers.map((matcher) => `$${matcher.name}`);
  check(task.matchers.length === 2 && task.matchers.every((name) => matchers.includes(name)),
        `its problem matchers are declared (${task.matchers})`);
  const resolved = taskProviders.get('rovan').resolveTask({definition: {type: 'rovan'}});
  check(resolved.execution.process === '/opt/tools/rovan', 'a task of type rovan in tasks.json runs the same way');

  const debuggers = contributes.debuggers.map((debug) => debug.type);
  check(adapterFactories.size === 1 && debuggers.length === 1 && adapterFactories.has(debuggers[0]),
        `the debugger is started by a factory of its declared type (${[...adapterFactories.keys()]})`);
  check(contributes.breakpoints.some((breakpoint) => breakpoint.language === 'rovan'),
        'breakpoints can be set in ROVAN sources');
  const launch = contributes.debuggers[0].configurationAttributes.launch.properties;
  check(['program', 'input', 'labels', 'stackDepth', 'maxCycles', 'stopOnEntry'].every(
            (name) => name in launch), 'every launch argument of rovan-dap is declared');
  settings['rovan.debugger.path'] = '/opt/tools/rovan-dap';
  const adapter = adapterFactories.get('rovan').createDebugAdapterDescriptor({});
  check(adapter.command === '/opt/tools/rovan-dap' && adapter.args.length === 0,
        `a debug session starts the debugger of the setting (${JSON.stringify(adapter)})`);
  const chosen = configurationProviders.get('rovan').resolveDebugConfiguration(undefined, {});
  check(chosen.type === 'rovan' && chosen.program === '/work/firmware.rvn',
        `F5 without a launch configuration debugs the open source (${JSON.stringify(chosen)})`);

  await extension.deactivate();
  console.log(failures === 0 ? 'PASS: the extension' : `${failures} checks failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exit(1);
});
