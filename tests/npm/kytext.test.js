'use strict';
// The installed npm package kytext, with both clients it serves; run by
// tests/npm_test.sh from a project that installed kytext's packed tarball,
// better-sqlite3 and libsql.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const kytext = require('kytext');

const clients = { 'better-sqlite3': require('better-sqlite3'), libsql: require('libsql') };

for (const [name, Database] of Object.entries(clients)) {
  test(`${name}: load(db) gives kytext's functions and collations`, () => {
    const db = new Database(':memory:');
    assert.strictEqual(db.prepare("SELECT upper('Straße') AS v").get().v, 'STRAßE', 'stock SQLite first');
    kytext.load(db);
    const cases = [
      ["SELECT upper('Straße') AS v", 'STRASSE'],
      ["SELECT lower('ΑΘΉΝΑ') AS v", 'αθήνα'],
      ["SELECT unaccent('Łódź') AS v", 'Lodz'],
      ["SELECT 'ΑΘΉΝΑ' LIKE 'αθήνα' AS v", 1],
      ["SELECT 'Straße' = 'STRASSE' COLLATE VE1200_NOCASE AS v", 1],
      ["SELECT normalize('Cafe\u0301') = 'Café' AS v", 1],
    ];
    for (const [sql, expected] of cases) {
      assert.strictEqual(db.prepare(sql).get().v, expected, sql);
    }
    db.close();
  });

  test(`${name}: each database loads its own`, () => {
    const first = new Database(':memory:');
    const second = new Database(':memory:');
    kytext.load(first);
    assert.strictEqual(first.prepare("SELECT upper('ß') AS v").get().v, 'SS');
    assert.strictEqual(second.prepare("SELECT upper('ß') AS v").get().v, 'ß');
  });
}

test('getLoadablePath() is the installed package\'s library for this platform', () => {
  const file = kytext.getLoadablePath();
  assert.ok(file.includes(path.join('node_modules', 'kytext', 'lib', `${process.platform}-${process.arch}`)), file);
  assert.ok(fs.statSync(file).isFile());
});

test('the package holds the library of each Linux machine, and its licences', () => {
  const root = path.dirname(require.resolve('kytext/package.json'));
  const machines = { 'linux-x64': 62, 'linux-arm64': 183 };  // ELF e_machine
  for (const [dir, machine] of Object.entries(machines)) {
    const elf = fs.readFileSync(path.join(root, 'lib', dir, 'libkysqlite3.so'));
    assert.strictEqual(elf.subarray(0, 4).toString('latin1'), '\x7fELF', dir);
    assert.strictEqual(elf.readUInt16LE(18), machine, `${dir}: its ELF machine`);
  }
  for (const f of ['LICENSE', 'NOTICE', 'LICENSES/Unicode-3.0.txt']) {
    assert.ok(fs.existsSync(path.join(root, f)), f);
  }
  assert.strictEqual(require('kytext/package.json').license, 'MIT AND Unicode-3.0');
});

test('load() refuses what is not a database', () => {
  assert.throws(() => kytext.load({}), TypeError);
});
