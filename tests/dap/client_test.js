// node client_test.js NODE_MODULES ROVAN_DAP ROVAN ROVAN_SIM ROVAN_DIS TEMPLATES_DIR SCRATCH [EMULATOR]
// Drives rovan-dap over a pipe with VS Code's debug adapter test client, and checks every stop
// against the stop line of `rovan-sim -n C` at that stop's cycle. With EMULATOR (Wine), every
// program runs in it.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');

const [modules, adapterPath, rovanPath, simPath, disPath, templatesDir, scratch, emulator] =
    process.argv.slice(2).map((argument) => path.resolve(argument));
const {DebugClient} = require(path.join(modules, '@vscode/debugadapter-testsupport'));
/// The command and arguments that start `program` with `args`, in the emulator if there is one.
const command = (program, args) => emulator ? [emulator, [program, ...args]] : [program, args];

// A loop that calls a routine that calls another, and an interrupt routine that reads a port.
const source = [
  '; a loop that calls a routine, and an interrupt routine that reads a port',  // 1
  '            NAMEREG s0, count',
  '            NAMEREG s1, acc',
  'start:      LOAD    count, 00',  // 4
  '            ENABLE  INTERRUPT',
  'loop:       CALL    bump',       // 6
  '            OUTPUT  acc, 01',    // 7
  '            ADD     count, 01',
  '            JUMP    NZ, loop',
  'done:       JUMP    done',       // 10
  '',
  'bump:       ADD     acc, 03',    // 12
  '            CALL    twice',      // 13
  '            RETURN',             // 14
  'twice:      ADD     acc, acc',   // 15
  '            RETURN',
  '',
  '            ADDRESS 80',
  'isr:        INPUT   s2, 05',     // 19
  '            OUTPUT  s2, 02',
  '            RETURNI ENABLE',     // 21
  '            ADDRESS FF',
  '            JUMP    isr',        // 23
  '',
].join('\n');
const input = 'in 05 11 22 33\ninterrupt 41\ninterrupt 333\ninterrupt every 1000\n';

const folder = fs.mkdtempSync(path.join(scratch, 'run-'));
const file = (name) => path.join(folder, name);
for (const name of ['ROM_form.coe', 'ROM_form.vhd'])
  fs.copyFileSync(path.join(templatesDir, name), file(name));
fs.writeFileSync(file('prog.rvn'), source);
fs.writeFileSync(file('prog.in'), input);
fs.writeFileSync(file('fault.rvn'), 'start: LOAD s0, 07\n       RETURN\n');
for (const name of ['prog', 'fault']) {
  const run = childProcess.spawnSync(...command(rovanPath, [name]), {cwd: folder});
  assert.strictEqual(run.status, 0, `rovan ${name}: ${run.stdout}`);
  fs.copyFileSync(file('labels.txt'), file(`${name}.labels.txt`));
}

/// rovan-sim on the same image and input, stopped at `cycles`: its stop line and exit status.
function simulate(image, cycles, stimulus) {
  const args = ['-n', String(cycles), image];
  if (stimulus)
    args.unshift('-i', stimulus);
  const run = childProcess.spawnSync(...command(simPath, args), {maxBuffer: 1 << 28});
  const lines = run.stderr.toString('latin1').split('\n').filter((line) => line !== '');
  return {line: lines[lines.length - 1], status: run.status, outputs: run.stdout.toString('latin1')};
}

/// The machine's state as the adapter shows it, written as the state part of a stop line.
async function shownState(dc) {
  const values = {};
  for (const reference of [1, 2, 3]) {
    const answer = await dc.variablesRequest({variablesReference: reference});
    for (const variable of answer.body.variables)
      values[variable.name.replace(/ \(.*\)$/, '')] = variable.value;
  }
  const registers = [];
  for (let r = 0; r < 16; ++r)
    registers.push(values['s' + r.toString(16).toUpperCase()]);
  return {
    cycle: Number(values.cycle),
    state: `PC ${values.PC} Z ${values.Z} C ${values.C} IE ${values.IE} stack ` +
        `${values['stack depth']} regs ${registers.join(' ')}`,
  };
}

/// The adapter's state equals rovan-sim's at the same cycle; gives the cycle.
async function expectExact(dc, where, image = file('prog.hex'), stimulus = file('prog.in')) {
  const shown = await shownState(dc);
  const reference = simulate(image, shown.cycle, stimulus);
  const state = reference.line.replace(/^stop: [^:]*: /, '');
  assert.strictEqual(shown.state, state, `${where}: at cycle ${shown.cycle}`);
  return shown.cycle;
}

async function stopAfter(dc, request, reason) {
  const [stopped] = await Promise.all([dc.waitForEvent('stopped'), request]);
  if (reason)
    assert.strictEqual(stopped.body.reason, reason);
  return stopped;
}

async function topFrames(dc) {
  return (await dc.stackTraceRequest({threadId: 1})).body.stackFrames;
}

function client() {
  const dc = emulator ? new DebugClient(emulator, adapterPath, 'rovan') :
                        new DebugClient('env', adapterPath, 'rovan');
  dc.defaultTimeout = emulator ? 60000 : 20000;
  return dc;
}

const tests = [];
const test = (name, body) => tests.push({name, body});

test('a breakpoint on a line, each step kind, and frames through a CALL and an interrupt', async (dc) => {
  await dc.hitBreakpoint({program: file('prog.rvn'), input: file('prog.in')},
                         {path: file('prog.rvn'), line: 15});
  await expectExact(dc, 'the breakpoint in twice');
  let frames = await topFrames(dc);
  assert.deepStrictEqual(frames.map((f) => f.line), [15, 14, 7]);  // return addresses
  assert.deepStrictEqual(frames.map((f) => f.name), ['twice', 'bump', 'loop']);
  await stopAfter(dc, dc.stepOutRequest({threadId: 1}), 'step');
  assert.strictEqual((await topFrames(dc))[0].line, 14);
  await expectExact(dc, 'step out of twice');
  await stopAfter(dc, dc.stepInRequest({threadId: 1}), 'step');
  assert.strictEqual((await topFrames(dc))[0].line, 7);
  await dc.setBreakpointsRequest({source: {path: file('prog.rvn')}, breakpoints: []});
  await stopAfter(dc, dc.nextRequest({threadId: 1}), 'step');
  await stopAfter(dc, dc.nextRequest({threadId: 1}), 'step');
  await stopAfter(dc, dc.nextRequest({threadId: 1}), 'step');
  assert.strictEqual((await topFrames(dc))[0].line, 6);
  await stopAfter(dc, dc.nextRequest({threadId: 1}), 'step');  // over the CALL
  assert.strictEqual((await topFrames(dc))[0].line, 7);
  await expectExact(dc, 'next over a call');
  // The request at 333: stepping in where it is taken enters the routine.
  await dc.setFunctionBreakpointsRequest({breakpoints: [{name: 'cycle 330'}]});
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'function breakpoint');
  assert.strictEqual(await expectExact(dc, 'cycle 330'), 330);
  let line;
  do {
    await stopAfter(dc, dc.stepInRequest({threadId: 1}), 'step');
    line = (await topFrames(dc))[0].line;
  } while (line !== 23);
  frames = await topFrames(dc);
  assert.match(frames[1].name, /\[interrupt at cycle 33[0-9]\]$/);
  await expectExact(dc, 'the interrupt entered');
  await stopAfter(dc, dc.stepOutRequest({threadId: 1}), 'step');
  assert.strictEqual((await topFrames(dc)).length, frames.length - 1);
  await expectExact(dc, 'step out of the interrupt');
});

test('label, cycle and instruction breakpoints, forwards and backwards', async (dc) => {
  await dc.launch({program: file('prog.rvn'), input: file('prog.in'), stopOnEntry: true});
  const functions = await dc.setFunctionBreakpointsRequest(
      {breakpoints: [{name: 'isr'}, {name: 'cycle 501'}, {name: 'nowhere'}]});
  assert.deepStrictEqual(functions.body.breakpoints.map((b) => b.verified), [true, true, false]);
  const instructions = await dc.customRequest('setInstructionBreakpoints',
                                              {breakpoints: [{instructionReference: '0x82'}]});
  assert.strictEqual(instructions.body.breakpoints[0].line, 21);
  await stopAfter(dc, dc.configurationDoneRequest(), 'entry');
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'function breakpoint');
  assert.strictEqual((await topFrames(dc))[0].line, 19);
  const isr = await expectExact(dc, 'the label isr');
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'instruction breakpoint');
  assert.strictEqual(await expectExact(dc, 'the address 82'), isr + 4);
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'function breakpoint');  // 333
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'instruction breakpoint');
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'function breakpoint');
  assert.strictEqual(await expectExact(dc, 'cycle 501'), 502);
  await stopAfter(dc, dc.reverseContinueRequest({threadId: 1}), 'instruction breakpoint');
  await expectExact(dc, 'reverse continue to the address 82');
  await stopAfter(dc, dc.reverseContinueRequest({threadId: 1}), 'function breakpoint');
  await expectExact(dc, 'reverse continue to the label');
  await stopAfter(dc, dc.stepBackRequest({threadId: 1}), 'step');
  assert.strictEqual((await topFrames(dc))[0].line, 23);
  await expectExact(dc, 'step back');
});

test('a condition stops at the first boundary where rovan-sim\'s state satisfies it', async (dc) => {
  await dc.launch({program: file('prog.rvn'), input: file('prog.in')});
  const placed = await dc.setBreakpointsRequest({
    source: {path: file('prog.rvn')},
    breakpoints: [{line: 7, condition: 'count == 05 and in 05 == 22'}, {line: 8, condition: 'count =='}],
  });
  assert.deepStrictEqual(placed.body.breakpoints.map((b) => b.verified), [true, false]);
  assert.match(placed.body.breakpoints[1].message, /^condition: an operand expected at the end/);
  await stopAfter(dc, dc.configurationDoneRequest(), 'breakpoint');
  const cycle = await expectExact(dc, 'the condition');
  const reference = simulate(file('prog.hex'), cycle, file('prog.in'));
  assert.match(reference.line, /PC 03 .* regs 05 /);
  // No boundary before it satisfies the condition: going back finds none.
  await stopAfter(dc, dc.reverseContinueRequest({threadId: 1}), 'entry');
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'breakpoint');
  assert.strictEqual(await expectExact(dc, 'the condition again'), cycle);
});

test('each exception filter and data breakpoint stops after its event, as rovan-sim shows it', async (dc) => {
  const init = await dc.initializeRequest();
  assert.deepStrictEqual(init.body.exceptionBreakpointFilters.map((f) => f.filter),
                         ['fault', 'interrupt', 'output']);
  await dc.launchRequest({program: file('prog.rvn'), input: file('prog.in'), stopOnEntry: true});
  await stopAfter(dc, dc.configurationDoneRequest(), 'entry');
  await dc.setExceptionBreakpointsRequest({filters: ['interrupt']});
  let stopped = await stopAfter(dc, dc.continueRequest({threadId: 1}), 'exception');
  assert.match(stopped.body.description, /^interrupt entry at cycle 4[0-4]$/);
  assert.strictEqual((await topFrames(dc))[0].line, 23);
  await expectExact(dc, 'the interrupt entry');
  const info = await dc.customRequest('exceptionInfo', {threadId: 1});
  assert.strictEqual(info.body.exceptionId, 'interrupt');
  await dc.setExceptionBreakpointsRequest(
      {filters: [], filterOptions: [{filterId: 'output', condition: '02'}]});
  stopped = await stopAfter(dc, dc.continueRequest({threadId: 1}), 'exception');
  assert.strictEqual(stopped.body.description, 'OUTPUT 11 to port 02');
  let cycle = await expectExact(dc, 'the OUTPUT to port 02');
  let outputs = simulate(file('prog.hex'), cycle, file('prog.in')).outputs.trim().split('\n');
  assert.strictEqual(outputs[outputs.length - 1], `${cycle - 2} 02 11`);
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'exception');
  stopped = await stopAfter(dc, dc.reverseContinueRequest({threadId: 1}), 'exception');
  assert.strictEqual(stopped.body.description, 'OUTPUT 11 to port 02');
  assert.strictEqual(await expectExact(dc, 'back to the OUTPUT to port 02'), cycle);
  await dc.setExceptionBreakpointsRequest({filters: []});
  // A register written, by its name in the Registers scope, and a port by its Ports scope name.
  const acc = await dc.customRequest('dataBreakpointInfo', {name: 's1 (acc)', variablesReference: 1});
  assert.strictEqual(acc.body.dataId, 's1');
  const port = await dc.customRequest('dataBreakpointInfo', {name: 'out 01', variablesReference: 4});
  assert.strictEqual(port.body.dataId, 'out 01');
  const none = await dc.customRequest('dataBreakpointInfo', {name: 'in 05', variablesReference: 4});
  assert.strictEqual(none.body.dataId, null);
  await dc.customRequest('setDataBreakpoints', {breakpoints: [{dataId: 's1', condition: 'acc >= 80'}]});
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'data breakpoint');
  cycle = await expectExact(dc, 'acc written');
  assert.match(simulate(file('prog.hex'), cycle, file('prog.in')).line, / regs .. ([89A-F].) /);
  await stopAfter(dc, dc.stepBackRequest({threadId: 1}), 'step');
  assert.ok([12, 15].includes((await topFrames(dc))[0].line));
  await dc.customRequest('setDataBreakpoints', {breakpoints: [{dataId: 'out 01'}]});
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'data breakpoint');
  cycle = await expectExact(dc, 'port 01 written');
  outputs = simulate(file('prog.hex'), cycle, file('prog.in')).outputs.trim().split('\n');
  assert.match(outputs[outputs.length - 1], new RegExp(`^${cycle - 2} 01 `));
  const ports = (await dc.variablesRequest({variablesReference: 4})).body.variables;
  assert.strictEqual(ports.find((v) => v.name === 'out 01').value,
                     outputs[outputs.length - 1].split(' ')[2]);
  // Going back lands on the write before, with its state as the forward run had it.
  await stopAfter(dc, dc.reverseContinueRequest({threadId: 1}), 'data breakpoint');
  const before = await expectExact(dc, 'port 01 written before');
  assert.ok(before < cycle);
});

test('setVariable then continue equals a fresh run from the changed state; evaluate', async (dc) => {
  const program = (s1) => `start: LOAD s0, 00\n       LOAD s1, ${s1}\nloop:  ADD s0, s1\n` +
      '       OUTPUT s0, 01\n       JUMP NC, loop\ndone:  JUMP done\n';
  fs.writeFileSync(file('edit.rvn'), program('10'));
  fs.writeFileSync(file('edited.rvn'), program('33'));
  for (const name of ['edit', 'edited'])
    assert.strictEqual(childProcess.spawnSync(...command(rovanPath, [name]), {cwd: folder}).status, 0);
  const outputs = [];
  dc.on('output', (event) => outputs.push(event.body));
  await dc.launch({program: file('edit.rvn'), stopOnEntry: true});
  await stopAfter(dc, dc.configurationDoneRequest(), 'entry');
  await stopAfter(dc, dc.stepInRequest({threadId: 1}), 'step');
  await stopAfter(dc, dc.stepInRequest({threadId: 1}), 'step');
  const set = await dc.setVariableRequest({variablesReference: 1, name: 's1', value: '33'});
  assert.strictEqual(set.body.value, '33');
  await assert.rejects(dc.setVariableRequest({variablesReference: 2, name: 'Z', value: '02'}),
                       /does not fit Z \(0 or 1\)/);
  for (const [expression, context, result] of
       [['s1', 'hover', '33'], ['s1 == 33 and s0 == 00', 'repl', '1'], ['cycle', 'watch', '4']]) {
    const answer = await dc.evaluateRequest({expression, context, frameId: 1});
    assert.strictEqual(answer.body.result, result, expression);
  }
  await assert.rejects(dc.evaluateRequest({expression: 's1 ==', context: 'repl'}),
                       /an operand expected at the end/);
  const exited = dc.waitForEvent('exited');
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'end');
  const reference = simulate(file('edited.hex'), 10000000, null);
  assert.strictEqual((await exited).body.exitCode, reference.status);
  assert.strictEqual(outputs.filter((o) => o.category === 'stdout').map((o) => o.output).join(''),
                     reference.outputs);
  assert.strictEqual(outputs.filter((o) => o.category === 'stderr').map((o) => o.output).join(''),
                     reference.line + '\n');
});

test('an image is shown as rovan-dis shows it, and its end is rovan-sim\'s', async (dc) => {
  const outputs = [];
  dc.on('output', (event) => outputs.push(event.body));
  await dc.launch({program: file('prog.hex'), input: file('prog.in'), maxCycles: 5000});
  const exited = dc.waitForEvent('exited');
  await stopAfter(dc, dc.configurationDoneRequest(), 'end');
  const reference = simulate(file('prog.hex'), 5000, file('prog.in'));
  assert.strictEqual((await exited).body.exitCode, reference.status);
  const shown = outputs.filter((o) => o.category === 'stdout').map((o) => o.output).join('');
  assert.strictEqual(shown, reference.outputs);
  assert.strictEqual(outputs.filter((o) => o.category === 'stderr').map((o) => o.output).join(''),
                     reference.line + '\n');
  const frames = await topFrames(dc);
  const text = (await dc.sourceRequest({sourceReference: frames[0].source.sourceReference}))
                   .body.content;
  const dis = childProcess.spawnSync(...command(disPath, [file('prog.hex')]));
  assert.strictEqual(text.replace(/\r\n/g, '\n'), dis.stdout.toString('latin1').replace(/\r\n/g, '\n'));
});

/// rovan-dis's lines that place a word, by address: [label, statement, word].
function disassembled(args) {
  const text = childProcess.spawnSync(...command(disPath, args)).stdout.toString('latin1');
  const placed = new Map();
  for (const line of text.split(/\r?\n/)) {
    const match = /^(?:([^ :;]+):)? *([^;]*?) *; ([0-9A-F]{2})  ([0-9A-F]{4})$/.exec(line);
    if (match)
      placed.set(parseInt(match[3], 16), [match[1], match[2], match[4]]);
  }
  return placed;
}

for (const [launch, dis] of [[{program: file('prog.hex')}, [file('prog.hex')]],
                             [{program: file('prog.rvn')}, ['-l', file('prog.labels.txt'), file('prog.hex')]]]) {
  test(`the Disassembly view and memory of ${path.basename(launch.program)} are rovan-dis's text ` +
       'and the image\'s words', async (dc) => {
    const init = await dc.initializeRequest();
    assert.ok(init.body.supportsDisassembleRequest && init.body.supportsReadMemoryRequest);
    await dc.launchRequest({...launch, input: file('prog.in'), stopOnEntry: true});
    await stopAfter(dc, dc.configurationDoneRequest(), 'entry');
    const answer = await dc.customRequest('disassemble',
        {memoryReference: '0x00', instructionOffset: -2, instructionCount: 260});
    const instructions = answer.body.instructions;
    assert.strictEqual(instructions.length, 260);
    assert.strictEqual(instructions[0].presentationHint, 'invalid');
    assert.strictEqual(instructions[259].presentationHint, 'invalid');
    const expected = disassembled(dis);
    assert.ok(expected.size > 10);
    for (const [address, [label, statement, word]] of expected) {
      const shown = instructions[address + 2];
      assert.strictEqual(shown.address, '0x' + address.toString(16).toUpperCase().padStart(2, '0'));
      assert.deepStrictEqual([shown.symbol, shown.instruction, shown.instructionBytes],
                             [label, statement, word], `address ${address}`);
    }
    // Memory: each word as two bytes, the high one first, as the image holds them.
    const words = fs.readFileSync(file('prog.hex'), 'latin1').split(/\r?\n/).filter((l) => l);
    const memory = await dc.customRequest('readMemory', {memoryReference: '0x00', count: 512});
    const bytes = Buffer.from(memory.body.data, 'base64');
    assert.strictEqual(bytes.length, 512);
    for (let a = 0; a < 256; ++a)
      assert.strictEqual(bytes.readUInt16BE(2 * a).toString(16).toUpperCase().padStart(4, '0'),
                         words[a], `word ${a}`);
    const tail = await dc.customRequest('readMemory', {memoryReference: '0xFF', offset: 1, count: 4});
    assert.strictEqual(tail.body.unreadableBytes, 3);
    // Each frame points into the view.
    await dc.setExceptionBreakpointsRequest({filters: ['interrupt']});
    await stopAfter(dc, dc.continueRequest({threadId: 1}), 'exception');
    const frames = await topFrames(dc);
    assert.strictEqual(frames[0].instructionPointerReference, '0xFF');
    assert.match(frames[1].instructionPointerReference, /^0x[0-9A-F]{2}$/);
  });
}

test('a fault ends with status 1, as rovan-sim ends, and is the fault filter\'s exception', async (dc) => {
  await dc.launch({program: file('fault.rvn')});
  const exited = dc.waitForEvent('exited');
  await stopAfter(dc, dc.configurationDoneRequest(), 'exception');
  assert.strictEqual((await exited).body.exitCode, 1);
  const reference = simulate(file('fault.hex'), 10000000);
  assert.strictEqual(reference.status, 1);
  await expectExact(dc, 'the fault', file('fault.hex'), null);
  const info = await dc.customRequest('exceptionInfo', {threadId: 1});
  assert.deepStrictEqual([info.body.exceptionId, info.body.description, info.body.breakMode],
                         ['fault', reference.line, 'always']);
});

test('step back and reverse continue from the end of ten million cycles', async (dc) => {
  await dc.launch({program: file('prog.rvn'), input: file('prog.in'), maxCycles: 10000000});
  const exited = dc.waitForEvent('exited');
  await stopAfter(dc, dc.configurationDoneRequest(), 'end');
  assert.strictEqual((await exited).body.exitCode, 0);
  assert.strictEqual(await expectExact(dc, 'the end'), 10000000);
  await stopAfter(dc, dc.stepBackRequest({threadId: 1}), 'step');
  assert.strictEqual(await expectExact(dc, 'one step back'), 9999998);
  await dc.setBreakpointsRequest({source: {path: file('prog.rvn')}, breakpoints: [{line: 21}]});
  await stopAfter(dc, dc.reverseContinueRequest({threadId: 1}), 'breakpoint');
  const hit = await expectExact(dc, 'reverse continue');
  assert.ok(hit > 9998000 && hit < 9999998, String(hit));
  await stopAfter(dc, dc.continueRequest({threadId: 1}), 'end');
});

test('pause stops a long run where it is, and restart assembles the file again', async (dc) => {
  fs.writeFileSync(file('spin.rvn'), 'start: ADD s0, 01\n       ADDCY s1, 00\n       JUMP start\n');
  const assembled = childProcess.spawnSync(...command(rovanPath, ['spin']), {cwd: folder});
  assert.strictEqual(assembled.status, 0);
  await dc.launch({program: file('spin.rvn'), maxCycles: 1000000000000});
  await dc.configurationDoneRequest();
  await new Promise((resolve) => setTimeout(resolve, 300));
  await stopAfter(dc, dc.pauseRequest({threadId: 1}), 'pause');
  const paused = await expectExact(dc, 'paused', file('spin.hex'), null);
  assert.ok(paused > 0);
  fs.writeFileSync(file('spin.rvn'), 'start: ADD s0, 05\n       JUMP start\n');
  await stopAfter(dc, dc.restartRequest({arguments: {program: file('spin.rvn'), stopOnEntry: true}}),
                  'entry');
  await stopAfter(dc, dc.stepInRequest({threadId: 1}), 'step');
  const registers = (await dc.variablesRequest({variablesReference: 1})).body.variables;
  assert.strictEqual(registers[0].value, '05');
});

test('a source with errors ends the launch with the assembler\'s report', async (dc) => {
  fs.writeFileSync(file('bad.rvn'), 'start: LOAD s0, 00\n       FLY s0\n');
  await dc.initializeRequest();
  await assert.rejects(dc.launchRequest({program: file('bad.rvn')}),
                       (error) => error.message.startsWith(file('bad.rvn') + ':2:8: error: '));
});

/// Bytes that are no message, then a request: the adapter goes on; the client vanishes: it ends.
async function brokenFrames() {
  const child = childProcess.spawn(...command(adapterPath, []), {stdio: ['pipe', 'pipe', 'inherit']});
  let received = '';
  child.stdout.on('data', (data) => received += data.toString('latin1'));
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({code, signal})));
  const body = JSON.stringify({seq: 1, type: 'request', command: 'initialize', arguments: {}});
  child.stdin.write('Content-Length: 5\r\n\r\n{bad}Content-Length: x\r\n\r\n' +
                    `Content-Length: ${body.length}\r\n\r\n${body}`);
  for (let i = 0; i < 200 && !received.includes('"command":"initialize"'); ++i)
    await new Promise((resolve) => setTimeout(resolve, 50));
  assert.match(received, /"success":true/);
  child.stdin.end();
  assert.deepStrictEqual(await ended, {code: 1, signal: null});
}

// A promise that never settles empties the event loop, and node would end with status 0.
process.exitCode = 1;
(async () => {
  for (const {name, body} of tests) {
    const dc = client();
    await dc.start();
    try {
      await body(dc);
    } catch (error) {
      console.error(`FAIL: ${name}`);
      throw error;
    } finally {
      await dc.stop();
    }
    console.log(`PASS: ${name}`);
  }
  await brokenFrames();
  console.log('PASS: broken frames are refused, and a client that vanishes ends the adapter');
  process.exitCode = 0;
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
