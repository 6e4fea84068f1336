// The page object's script (the extension "v8/extern" every page gets) run by
// a real JavaScript engine, with the extension's native functions bound to a
// recorder that stands where the native handler and the bridge are: what a
// page passes to `call` and `register` must arrive as the handler expects it,
// and an answer given to the recorded callback must reach the page.
//   node page_object_script_test.js browser/page_object_script.h
'use strict';

const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

// The script as the header spells it: the concatenated C string literals.
function scriptFromHeader(path) {
  const header = fs.readFileSync(path, 'utf8');
  const start = header.indexOf('kPageObjectScript[] =');
  assert.ok(start >= 0, 'no kPageObjectScript in ' + path);
  const body = header.slice(start, header.indexOf(';\n', start));
  let script = '';
  for (const literal of body.matchAll(/"((?:[^"\\]|\\.)*)"/g)) {
    script += literal[1].replace(/\\(.)/g, (_, c) => ({n: '\n', t: '\t'})[c] || c);
  }
  return script;
}

// The script engine binds a "native function" declaration to the extension's
// handler; here the handler is the recorder.
function bindNatives(script) {
  const bound = script.replace(/native function (\w+)\(([^)]*)\);/g,
                               'const $1 = (...args) => natives.$1(...args);');
  assert.notStrictEqual(bound, script, 'the script declares no native function');
  return bound;
}

function runPage(script) {
  const calls = [];
  const natives = {
    call: (...args) => { calls.push(['call', ...args]); },
    register: (...args) => { calls.push(['register', ...args]); },
  };
  const page = vm.createContext({natives, JSON});
  vm.runInContext(bindNatives(script), page);
  return {page, calls};
}

const script = scriptFromHeader(process.argv[2]);
const cases = [];
function test(name, body) { cases.push([name, body]); }

test('call with a name, an object and a callback sends the object as JSON text', () => {
  const {page, calls} = runPage(script);
  const answers = [];
  page.answer = (error, result) => answers.push([error, result]);
  const returned = vm.runInContext(
      'PuxCefWebInstance.call("openShop", {item: 3, name: "gr\u00fc\u00df", list: [1, null]}, answer)',
      page);
  assert.strictEqual(returned, undefined);
  assert.strictEqual(calls.length, 1);
  const [native, name, json, callback] = calls[0];
  assert.strictEqual(native, 'call');
  assert.strictEqual(name, 'openShop');
  assert.strictEqual(typeof json, 'string');
  assert.strictEqual(json, '{"item":3,"name":"gr\u00fc\u00df","list":[1,null]}');
  assert.strictEqual(typeof callback, 'function');
  // The bridge answers through the callback it was given: the page hears it.
  callback(false, {token: 'abc'});
  assert.deepStrictEqual(answers, [[false, {token: 'abc'}]]);
});

test('call with a callback in place of the object passes the callback only', () => {
  const {page, calls} = runPage(script);
  page.answer = () => {};
  vm.runInContext('PuxCefWebInstance.call("getToken", answer)', page);
  assert.strictEqual(calls.length, 1);
  assert.strictEqual(calls[0].length, 3);
  assert.strictEqual(calls[0][1], 'getToken');
  assert.strictEqual(calls[0][2], page.answer);
});

test('register passes the name and the page function, which answers the program', () => {
  const {page, calls} = runPage(script);
  vm.runInContext('PuxCefWebInstance.register("onNews", (news) => ({seen: news.n}))', page);
  assert.strictEqual(calls.length, 1);
  const [native, name, fn] = calls[0];
  assert.strictEqual(native, 'register');
  assert.strictEqual(name, 'onNews');
  // The page's own object: compared by its JSON text.
  assert.strictEqual(JSON.stringify(fn({n: 4})), '{"seen":4}');
});

test('the native functions are reachable only through the page object', () => {
  const {page} = runPage(script);
  assert.strictEqual(vm.runInContext('typeof call', page), 'undefined');
  assert.strictEqual(vm.runInContext('typeof register', page), 'undefined');
  assert.strictEqual(vm.runInContext('typeof PuxCefWebInstance', page), 'object');
});

let failed = 0;
for (const [name, body] of cases) {
  try {
    body();
    console.log('ok   ' + name);
  } catch (e) {
    failed++;
    console.log('FAIL ' + name + '\n' + (e && e.stack));
  }
}
console.log(failed ? failed + ' failed' : 'all ' + cases.length + ' passed');
process.exit(failed ? 1 : 0);
