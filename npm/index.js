'use strict';
// The kytext SQLite extension for Node.js: the library built for this
// platform lies in lib/<platform>-<arch>/, and load(db) loads it into a
// better-sqlite3 or libsql database (both have loadExtension(path)).
const fs = require('fs');
const path = require('path');

const libraryName = 'libkysqlite3.so';

// The path of the extension for this platform, for any SQLite host
// (the sqlite3 shell's .load, sqlite3_load_extension()).
function getLoadablePath() {
  const file = path.join(__dirname, 'lib', `${process.platform}-${process.arch}`, libraryName);
  if (!fs.existsSync(file)) {
    const held = fs.existsSync(path.join(__dirname, 'lib')) ? fs.readdirSync(path.join(__dirname, 'lib')) : [];
    throw new Error(`kytext holds no library for ${process.platform}-${process.arch} ` +
      `(it holds: ${held.join(', ') || 'none'})`);
  }
  return file;
}

// Loads kytext into a better-sqlite3 or libsql database: upper(), lower(),
// LIKE become Unicode-aware; unaccent(), normalize(), the ky_ functions and
// the collations VE1200 and VE1200_NOCASE are added.
function load(db) {
  if (!db || typeof db.loadExtension !== 'function') {
    throw new TypeError('kytext.load(db): db has no loadExtension(): pass a better-sqlite3 or libsql Database');
  }
  db.loadExtension(getLoadablePath());
}

module.exports = { load, getLoadablePath };
