// kytext loaded into an SQLite host of Node.js, libSQL's (the npm package
// "libsql") or better-sqlite3's, through db.loadExtension, as the README
// shows, and the checks of tests/fixtures/host_checks.json run there.
//
//     node tests/node/host_test.js PACKAGE MODULES LIBRARY CHECKS_JSON VERSION
//
// PACKAGE is looked for in MODULES/node_modules (tests/node/install.sh puts
// it there). Where it is missing the test reports SKIPPED and exits 77,
// unless KYTEXT_REQUIRE_HOSTS=1 (CI's step for the hosts), where that fails.
'use strict';
const fs = require('fs');
const path = require('path');

const [pkg, modules, library, checksPath, version] = process.argv.slice(2);
const where = path.join(modules, 'node_modules', pkg);
let Database;
try {
  Database = require(where);
} catch (e) {
  const reason = `the npm package ${pkg} is not installed in ${modules} (bash tests/node/install.sh ${modules}): ` +
    e.message.split('\n')[0];
  if (process.env.KYTEXT_REQUIRE_HOSTS === '1') {
    console.error(`FAILED: ${reason}`);
    process.exit(1);
  }
  console.log(`SKIPPED: ${reason}`);
  process.exit(77);
}

const checks = JSON.parse(fs.readFileSync(checksPath, 'utf8'));
const fail = (message) => {
  console.error(`FAILED: ${pkg}: ${message}`);
  process.exit(1);
};
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const db = new Database(':memory:');
db.loadExtension(library);
const rows = (sql, params = []) => db.prepare(sql).raw(true).all(params);
const run = (sql, params = []) => db.prepare(sql).run(params);

run(checks.schema);
for (const name of checks.names) run('INSERT INTO t(name) VALUES (?)', [name]);
for (const q of checks.queries) {
  const got = rows(q.sql, q.params);
  if (!same(got, q.rows)) fail(`${q.sql} ${JSON.stringify(q.params)} gave ${JSON.stringify(got)}, ` +
                               `expected ${JSON.stringify(q.rows)}`);
}
for (const name of checks.duplicates) {
  let inserted = true;
  try {
    run('INSERT INTO t(name) VALUES (?)', [name]);
  } catch (e) {
    inserted = false;
    if (!e.message.includes(checks.duplicate_error)) fail(`inserting ${name} failed otherwise: ${e.message}`);
  }
  if (inserted) fail(`${name} was inserted beside its equal under VE1200_NOCASE`);
}
const [[running, sqlite]] = rows('SELECT ky_version(), sqlite_version()');
if (running !== version) fail(`ky_version() is ${running}, not ${version}`);
// Every connection loads it for itself: a second one has none of it.
const other = new Database(':memory:');
if (!same(other.prepare("SELECT upper('Straße')").raw(true).all(), [['STRAßE']]))
  fail('a connection that did not load kytext has its upper()');
const own = JSON.parse(fs.readFileSync(path.join(where, 'package.json'), 'utf8')).version;
console.log(`ok: ${pkg} ${own} (SQLite ${sqlite}) with kytext ${running}: ` +
            `${checks.queries.length + checks.duplicates.length} checks as the fixture gives them`);
