// node client_test.js NODE_MODULES ROVAN_LSP ROVAN TEMPLATES_DIR SCRATCH [EMULATOR]
// Drives rovan-lsp over a pipe with the protocol library that VS Code's language client is
// built on, and compares what it says with what rovan itself says about the same text. With
// EMULATOR (Wine), both programs run in it: the Windows executables, over the same pipes.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

const [modules, serverPath, rovanPath, templatesDir, scratch, emulator] =
    process.argv.slice(2).map((argument) => path.resolve(argument));
/// The command and arguments that start `program` with `args`, in the emulator if there is one.
const command = (program, args) => emulator ? [emulator, [program, ...args]] : [program, args];
const server = command(serverPath, []);
const rpc = require(path.join(modules, 'vscode-languageserver-protocol/node'));

const uri = 'file:///work/prog.rvn';
const program = [
  '; a counter',                 // 0
  'CONSTANT limit, 10',          // 1
  'NAMEREG s1, count',           // 2
  'start: LOAD count, 00',       // 3
  'loop:  ADD count, 01',        // 4
  '       SUB count, limit',     // 5
  '       JUMP NZ, loop',        // 6
  '       OUTPUT count, limit',  // 7
  '       JUMP start',           // 8
  '',
].join('\n');

/// What rovan --diagnostics prints on standard error and the files it writes, for a text.
function rovanOn(text) {
  const folder = fs.mkdtempSync(path.join(scratch, 'run-'));
  for (const name of ['ROM_form.coe', 'ROM_form.vhd'])
    fs.copyFileSync(path.join(templatesDir, name), path.join(folder, name));
  fs.writeFileSync(path.join(folder, 'prog.rvn'), text);
  const run = childProcess.spawnSync(...command(rovanPath, ['--diagnostics', 'prog']),
                                     {cwd: folder});
  const read = (name) => fs.existsSync(path.join(folder, name)) ?
      fs.readFileSync(path.join(folder, name), 'latin1') : null;
  return {errors: run.stderr.toString('latin1'), fmt: read('prog.fmt'), hex: read('prog.hex')};
}

function start() {
  const child = childProcess.spawn(...server, {stdio: ['pipe', 'pipe', 'inherit']});
  const connection = rpc.createProtocolConnection(
      new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  const diagnostics = [];
  let waiting = null;
  connection.onNotification(rpc.PublishDiagnosticsNotification.type, (params) => {
    diagnostics.push(params);
    if (waiting) {
      waiting();
      waiting = null;
    }
  });
  connection.listen();
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({code, signal})));
  /// The next diagnostics published from now on.
  const nextDiagnostics = () => {
    const seen = diagnostics.length;
    return new Promise((resolve) => {
      const check = () => diagnostics.length > seen ? resolve(diagnostics[diagnostics.length - 1])
                                                     : (waiting = check);
      check();
    });
  };
  return {child, connection, nextDiagnostics, exited};
}

const position = (line, character) => ({textDocument: {uri}, position: {line, character}});
const lineOf = (text, line) => text.split('\n')[line];

async function conversation() {
  const {connection, nextDiagnostics, exited} = start();
  const init = await connection.sendRequest(rpc.InitializeRequest.type,
      {processId: null, rootUri: null, capabilities: {}});
  assert.strictEqual(init.capabilities.textDocumentSync.change, 2);
  assert.strictEqual(init.serverInfo.name, 'rovan-lsp');
  connection.sendNotification(rpc.InitializedNotification.type, {});

  // Open: a program that assembles has no diagnostic.
  let published = nextDiagnostics();
  connection.sendNotification(rpc.DidOpenTextDocumentNotification.type,
      {textDocument: {uri, languageId: 'rovan', version: 1, text: program}});
  assert.deepStrictEqual((await published).diagnostics, []);
  const onDisk = rovanOn(program);

  // Hover: the statement's effect, address and word as rovan placed it; a name's value.
  const hex = onDisk.hex.split('\r\n');
  let hover = await connection.sendRequest(rpc.HoverRequest.type, position(4, 8));
  assert.strictEqual(hover.contents.value,
      'ADD sX, kk — sX ← sX + kk; sets C and Z; 2 cycles\n\naddress `01`, word `' + hex[1] + '`');
  hover = await connection.sendRequest(rpc.HoverRequest.type, position(5, 19));
  assert.strictEqual(hover.contents.value, '(constant) `limit` = `10` — defined on line 2');
  hover = await connection.sendRequest(rpc.HoverRequest.type, position(7, 16));
  assert.match(hover.contents.value, /^\(register name\) `count` = `s1` — defined on line 3$/);
  assert.strictEqual(await connection.sendRequest(rpc.HoverRequest.type, position(0, 3)), null);

  // Definition and references.
  const definition = await connection.sendRequest(rpc.DefinitionRequest.type, position(6, 18));
  assert.deepStrictEqual(definition, {uri, range: {start: {line: 4, character: 0},
                                                   end: {line: 4, character: 4}}});
  const references = await connection.sendRequest(rpc.ReferencesRequest.type,
      {...position(1, 11), context: {includeDeclaration: true}});
  assert.deepStrictEqual(references.map((r) => r.range.start.line), [1, 5, 7]);
  const uses = await connection.sendRequest(rpc.ReferencesRequest.type,
      {...position(3, 13), context: {includeDeclaration: false}});
  assert.deepStrictEqual(uses.map((r) => r.range.start.line), [3, 4, 5, 7]);

  // Rename: every place, or a refusal with the reason.
  const edit = await connection.sendRequest(rpc.RenameRequest.type,
      {...position(4, 1), newName: 'again'});
  assert.deepStrictEqual(edit.changes[uri].map((e) => [e.range.start.line, e.range.start.character,
                                                       e.newText]),
      [[4, 0, 'again'], [6, 16, 'again']]);
  const refused = async (newName, pattern, at = position(4, 1)) => {
    await assert.rejects(connection.sendRequest(rpc.RenameRequest.type, {...at, newName}),
        (error) => pattern.test(error.message));
  };
  await refused('start', /'start' is already the name of a label/);
  await refused('limit', /'limit' is already the name of a constant/);
  await refused('1F', /'1F' cannot be the new name: /);
  await refused('s5', /'s5' cannot be the new name: .*s5/, position(2, 13));
  await refused('x', /only a label, a CONSTANT name or a NAMEREG name/, position(4, 8));

  // The outline, completion and formatting.
  const symbols = await connection.sendRequest(rpc.DocumentSymbolRequest.type, {textDocument: {uri}});
  assert.deepStrictEqual(symbols.map((s) => s.name), ['limit', 'start', 'loop']);
  const items = (await connection.sendRequest(rpc.CompletionRequest.type, position(8, 0)))
                    .map((item) => item.label);
  for (const expected of ['LOAD', 'NAMEREG', 'NZ', 'count', 'limit', 'loop', 's0', 'sF'])
    assert.ok(items.includes(expected), expected + ' offered');
  assert.ok(!items.includes('s1'), 's1 is no longer a name after NAMEREG');
  const formatted = await connection.sendRequest(rpc.DocumentFormattingRequest.type,
      {textDocument: {uri}, options: {tabSize: 8, insertSpaces: true}});
  assert.strictEqual(formatted.length, 1);
  assert.strictEqual(formatted[0].newText, onDisk.fmt.replace(/\r\n/g, '\n'));

  // A mistake in pass 4: the diagnostic is what rovan --diagnostics says; answers that need
  // pass 4 or 6 come from the last run that got there, on the lines that did not change.
  published = nextDiagnostics();
  connection.sendNotification(rpc.DidChangeTextDocumentNotification.type, {
    textDocument: {uri, version: 2},
    contentChanges: [{range: {start: {line: 5, character: 18}, end: {line: 5, character: 18}},
                      text: 'no'}],
  });
  const broken = program.replace('SUB count, limit', 'SUB count, nolimit');
  const report = (await published);
  assert.strictEqual(report.version, 2);
  // FILE:LINE:COLUMN: error: TEXT, or FILE:LINE: error: TEXT where the report names no field.
  const expected = rovanOn(broken).errors.trim().split('\n').map((line) => {
    const [, row, column, text] = /^prog\.rvn:(\d+):(?:(\d+):)? error: (.*)$/.exec(line);
    return {line: Number(row) - 1, column: column && Number(column) - 1, text};
  });
  assert.deepStrictEqual(report.diagnostics.map((d) => ({
    line: d.range.start.line,
    column: expected[0].column === undefined ? undefined : d.range.start.character,
    text: d.message,
  })), expected);
  hover = await connection.sendRequest(rpc.HoverRequest.type, position(4, 8));
  assert.match(hover.contents.value, /address `01`/);
  hover = await connection.sendRequest(rpc.HoverRequest.type, position(5, 8));
  assert.doesNotMatch(hover.contents.value, /address/);
  assert.deepStrictEqual(
      (await connection.sendRequest(rpc.DefinitionRequest.type, position(6, 18))).range.start,
      {line: 4, character: 0});
  assert.deepStrictEqual(await connection.sendRequest(rpc.DocumentFormattingRequest.type,
      {textDocument: {uri}, options: {tabSize: 8, insertSpaces: true}}), []);
  await refused('again', /correct the error first/);

  // A whole-text change back: no diagnostic again.
  published = nextDiagnostics();
  connection.sendNotification(rpc.DidChangeTextDocumentNotification.type,
      {textDocument: {uri, version: 3}, contentChanges: [{text: program.replace(/\n/g, '\r\n')}]});
  assert.deepStrictEqual((await published).diagnostics, []);
  const crlf = await connection.sendRequest(rpc.DocumentFormattingRequest.type,
      {textDocument: {uri}, options: {tabSize: 8, insertSpaces: true}});
  assert.strictEqual(crlf[0].newText, onDisk.fmt, 'the buffer\'s own line ends');

  await assert.rejects(connection.sendRequest('rovan/unknown', {}), (error) => error.code === -32601);
  await connection.sendRequest(rpc.ShutdownRequest.type);
  connection.sendNotification(rpc.ExitNotification.type);
  assert.deepStrictEqual(await exited, {code: 0, signal: null});
  connection.dispose();
}

/// Raw bytes to a fresh server; gives the messages it wrote and how it ended once its input closed.
function raw(chunks) {
  const run = childProcess.spawnSync(...server, {input: Buffer.concat(chunks.map((c) => Buffer.from(c))),
                                                timeout: 20000});
  const messages = [];
  let out = run.stdout.toString('latin1');
  for (let match; (match = /^Content-Length: (\d+)\r\n\r\n/.exec(out));) {
    const length = Number(match[1]);
    messages.push(JSON.parse(Buffer.from(out.slice(match[0].length)).subarray(0, length).toString()));
    out = out.slice(match[0].length + length);
  }
  assert.strictEqual(out, '', 'nothing but whole frames');
  return {messages, status: run.status, signal: run.signal};
}

const framed = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
const initialize = framed(JSON.stringify({jsonrpc: '2.0', id: 1, method: 'initialize',
                                          params: {capabilities: {}}}));

function malformed() {
  const errorCodes = (messages) => messages.map(
      (m) => Array.isArray(m) ? errorCodes(m) : m.error ? m.error.code : 'ok');
  // A bad frame and bad JSON are answered with a parse error; what follows a bad frame up to
  // the next Content-Length is passed over, and reading goes on.
  let run = raw(['Content-Length: abc\r\n\r\n', 'no colon here\r\n\r\n', '\r\n\r\n',
                 framed('{"jsonrpc": "2.0", "id": 7, '), framed('[1]'), initialize,
                 framed('{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{}}'),
                 'Content-Length: 99999999999\r\n\r\n']);
  assert.deepStrictEqual(errorCodes(run.messages), [-32700, -32700, [-32600], 'ok', -32602, -32700]);
  assert.deepStrictEqual([run.status, run.signal], [1, null], 'input ends without exit: status 1');
  // Before initialize every request is refused; exit without shutdown is status 1.
  run = raw([framed('{"jsonrpc":"2.0","id":1,"method":"shutdown"}'),
             framed('{"jsonrpc":"2.0","method":"exit"}')]);
  assert.deepStrictEqual(errorCodes(run.messages), [-32002]);
  assert.strictEqual(run.status, 1);
  // A header cut off by the end of the input, and a body never finished.
  run = raw([initialize, 'Content-Length: 10\r\n\r\n{"a"']);
  assert.deepStrictEqual([errorCodes(run.messages), run.status, run.signal], [['ok'], 1, null]);
}

/// A client that stops reading and goes away while the server has answers to write.
async function vanishing() {
  const child = childProcess.spawn(...server, {stdio: ['pipe', 'pipe', 'inherit']});
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({code, signal})));
  child.stdin.on('error', () => {});
  child.stdout.destroy();
  const text = program.repeat(200);
  const open = framed(JSON.stringify({jsonrpc: '2.0', method: 'textDocument/didOpen',
      params: {textDocument: {uri, languageId: 'rovan', version: 1, text}}}));
  child.stdin.write(initialize + open.repeat(20));
  const {code, signal} = await ended;
  assert.strictEqual(signal, null, 'no signal kills it');
  assert.strictEqual(code, 1);
}

(async () => {
  await conversation();
  malformed();
  await vanishing();
  console.log('rovan-lsp: client tests passed');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
