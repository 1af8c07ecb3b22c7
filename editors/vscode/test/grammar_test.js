// node grammar_test.js NODE_MODULES GRAMMAR DEMO
// Tokenizes ROVAN lines with the tokenizer VS Code itself uses and checks the scope of every
// token named in the table below, then checks that every word of DEMO is given a scope.
'use strict';
const fs = require('fs');
const path = require('path');

const [modules, grammarPath, demoPath] = process.argv.slice(2);
const textmate = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));

// Each case: a line, then the tokens it must hold in order, each with the scope it must carry
// (the innermost scope VS Code colours by).
const cases = [
  ['; a comment line', [
    [';', 'punctuation.definition.comment.rovan'], [' a comment line', 'comment.line.semicolon.rovan']]],
  ['start:  LOAD s0, 1F  ; set up', [
    ['start', 'entity.name.label.rovan'], [':', 'punctuation.separator.label.rovan'],
    ['LOAD', 'keyword.other.instruction.rovan'], ['s0', 'variable.language.register.rovan'],
    [',', 'punctuation.separator.comma.rovan'], ['1F', 'constant.numeric.hex.rovan'],
    [';', 'punctuation.definition.comment.rovan'], [' set up', 'comment.line.semicolon.rovan']]],
  ['only_a_label:', [['only_a_label', 'entity.name.label.rovan']]],
  ['  load SA, count', [
    ['load', 'keyword.other.instruction.rovan'], ['SA', 'variable.language.register.rovan'],
    ['count', 'variable.other.rovan']]],
  ['  AddCy pattern, ff', [
    ['AddCy', 'keyword.other.instruction.rovan'], ['pattern', 'variable.other.register.rovan'],
    ['ff', 'constant.numeric.hex.rovan']]],
  ['  JUMP NZ, main_loop', [
    ['JUMP', 'keyword.control.flow.rovan'], ['NZ', 'constant.language.flag.rovan'],
    [',', 'punctuation.separator.comma.rovan'], ['main_loop', 'variable.other.label.rovan']]],
  ['  call c, 3a', [
    ['call', 'keyword.control.flow.rovan'], ['c', 'constant.language.flag.rovan'],
    ['3a', 'constant.numeric.hex.rovan']]],
  ['  jump done', [['jump', 'keyword.control.flow.rovan'], ['done', 'variable.other.label.rovan']]],
  ['  RETURN z', [['RETURN', 'keyword.control.flow.rovan'], ['z', 'constant.language.flag.rovan']]],
  ['  return', [['return', 'keyword.control.flow.rovan']]],
  ['  RETURNI enable', [
    ['RETURNI', 'keyword.control.flow.rovan'], ['enable', 'constant.language.interrupt.rovan']]],
  ['  Disable Interrupt', [
    ['Disable', 'keyword.other.instruction.rovan'],
    ['Interrupt', 'constant.language.interrupt.rovan']]],
  ['  INPUT s4, (port_no)', [
    ['INPUT', 'keyword.other.instruction.rovan'], ['s4', 'variable.language.register.rovan'],
    ['(', 'punctuation.section.parens.begin.rovan'], ['port_no', 'variable.other.register.rovan'],
    [')', 'punctuation.section.parens.end.rovan']]],
  ['  output s1, (sF)', [
    ['output', 'keyword.other.instruction.rovan'], ['sF', 'variable.language.register.rovan']]],
  ['  OUTPUT count, leds', [['leds', 'variable.other.rovan']]],
  ['  sl0 s7', [['sl0', 'keyword.other.instruction.rovan'], ['s7', 'variable.language.register.rovan']]],
  ['  RR  pattern', [['RR', 'keyword.other.instruction.rovan'], ['pattern', 'variable.other.register.rovan']]],
  ['  CONSTANT mask, 0F ; low half', [
    ['CONSTANT', 'keyword.other.directive.rovan'], ['mask', 'entity.name.constant.rovan'],
    ['0F', 'constant.numeric.hex.rovan'], [' low half', 'comment.line.semicolon.rovan']]],
  ['  namereg s0, count', [
    ['namereg', 'keyword.other.directive.rovan'], ['s0', 'variable.language.register.rovan'],
    ['count', 'entity.name.register.rovan']]],
  ['  ADDRESS FF', [['ADDRESS', 'keyword.other.directive.rovan'], ['FF', 'constant.numeric.hex.rovan']]],
  ['isr:DISABLE INTERRUPT;x', [
    ['isr', 'entity.name.label.rovan'], ['DISABLE', 'keyword.other.instruction.rovan'],
    ['INTERRUPT', 'constant.language.interrupt.rovan'], ['x', 'comment.line.semicolon.rovan']]],
];

async function loadGrammar() {
  const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma', 'release', 'onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scopeName) => scopeName === 'source.rovan'
      ? textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath)
      : null,
  });
  return registry.loadGrammar('source.rovan');
}

// The tokens of each line as [text, innermost scope, start].
function tokenizeLines(grammar, lines) {
  let state = textmate.INITIAL;
  return lines.map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return result.tokens.map((token) => [
      line.substring(token.startIndex, token.endIndex), token.scopes[token.scopes.length - 1],
      token.startIndex]);
  });
}

async function main() {
  const grammar = await loadGrammar();
  let passed = 0;
  let failed = 0;
  const tokens = tokenizeLines(grammar, cases.map(([line]) => line));
  cases.forEach(([line, expected], index) => {
    const got = tokens[index];
    let from = 0;
    const faults = [];
    for (const [text, scope] of expected) {
      const at = got.findIndex((token, i) => i >= from && token[0] === text);
      if (at < 0) {
        faults.push(`no token '${text}'`);
      } else if (got[at][1] !== scope) {
        faults.push(`'${text}' is ${got[at][1]}, not ${scope}`);
      } else {
        from = at + 1;
        continue;
      }
    }
    if (faults.length === 0) {
      passed++;
    } else {
      failed++;
      console.log(`FAIL: ${JSON.stringify(line)}: ${faults.join('; ')}`);
      console.log(`      tokens: ${JSON.stringify(got)}`);
    }
  });

  // In the demo, which uses every instruction and directive, no word may go unrecognised, and
  // the first word of every statement must be taken as a mnemonic or directive.
  const demo = fs.readFileSync(demoPath, 'latin1').split(/\r\n|\r|\n/);
  const bare = [];
  tokenizeLines(grammar, demo).forEach((lineTokens, index) => {
    for (const [text, scope] of lineTokens) {
      if (scope === 'source.rovan' && /[A-Za-z0-9_]/.test(text)) bare.push(`${index + 1}: '${text}'`);
    }
    const statement = /^([^;:]*:)?\s*([A-Za-z0-9_]+)/.exec(demo[index].split(';')[0]);
    if (statement) {
      const start = statement[0].length - statement[2].length;
      const first = lineTokens.find((token) => token[2] === start);
      if (!first || first[0] !== statement[2] || !first[1].startsWith('keyword.')) {
        bare.push(`${index + 1}: mnemonic '${statement[2]}' is ${first && first[1]}`);
      }
    }
  });
  if (bare.length === 0) {
    passed++;
  } else {
    failed++;
    console.log(`FAIL: ${demoPath}: words not recognised: ${bare.join(', ')}`);
  }
  // The build task's problem matchers: a line report goes to the first, a file report to the
  // second, never both.
  const matchers = JSON.parse(fs.readFileSync(path.join(path.dirname(grammarPath), '..', 'package.json'),
    'utf8')).contributes.problemMatchers;
  const regexp = (name) => new RegExp(matchers.find((m) => m.name === name).pattern.regexp);
  const reports = [
    ['prog.rvn:12:5: error: LOD is not a valid instruction.', ['prog.rvn', '12', '5', 'error',
      'LOD is not a valid instruction.'], null],
    ['work/my prog.rvn:3:1: error: Invalid label or name: a-b', ['work/my prog.rvn', '3', '1',
      'error', 'Invalid label or name: a-b'], null],
    ['prog.rvn:257: error: Program has exceeded available memory space of 256 instructions.',
      ['prog.rvn', '257', null, 'error',
        'Program has exceeded available memory space of 256 instructions.'], null],
    ['prog.rvn:1:1: error: Invalid operand: Valid operand is \'INTERRUPT\'.', ['prog.rvn', '1', '1',
      'error', "Invalid operand: Valid operand is 'INTERRUPT'."], null],
    ["ROM_form.vhd: error: Could not locate file called 'ROM_form.vhd'.", null,
      ['ROM_form.vhd', 'error', "Could not locate file called 'ROM_form.vhd'."]],
    ['pass3.dat: error: unexpected failure 75', null, ['pass3.dat', 'error', 'unexpected failure 75']],
    ['ERROR - LOD is not a valid instruction.', null, null],
  ];
  for (const [line, atLine, atFile] of reports) {
    const got = [regexp('rovan').exec(line), regexp('rovan-file').exec(line)]
      .map((match) => match && match.slice(1));
    const want = [atLine, atFile];
    if (JSON.stringify(got) === JSON.stringify(want)) {
      passed++;
    } else {
      failed++;
      console.log(`FAIL: problem matchers on ${JSON.stringify(line)}: ${JSON.stringify(got)}`);
    }
  }

  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
