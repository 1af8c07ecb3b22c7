// The build task: `rovan --diagnostics NAME` run in the folder of the open source, where its
// templates are, with the error lines read into Problems. A provider offers it, so the assembler's
// path comes from the setting and a project needs no tasks.json; one written there with
// "type": "rovan" runs the same way.
'use strict';
const vscode = require('vscode');
const settings = require('./settings');

const kType = 'rovan';
// The matchers that read the error lines relative to the source's folder (package.json).
const kMatchers = ['$rovan-source-folder', '$rovan-file-source-folder'];

function assembleTask(definition, scope) {
  const execution = new vscode.ProcessExecution(
      settings.assemblerPath(), ['--diagnostics', '${fileBasenameNoExtension}'],
      {cwd: '${fileDirname}'});
  const task = new vscode.Task(definition, scope || vscode.TaskScope.Workspace,
                               'assemble this file', 'rovan', execution, kMatchers);
  task.group = vscode.TaskGroup.Build;
  task.presentationOptions = {reveal: vscode.TaskRevealKind.Silent};
  return task;
}

const provider = {
  provideTasks: () => [assembleTask({type: kType})],
  resolveTask: (task) => assembleTask(task.definition, task.scope),
};

function register(context) {
  context.subscriptions.push(vscode.tasks.registerTaskProvider(kType, provider));
}

module.exports = {register, assembleTask};
