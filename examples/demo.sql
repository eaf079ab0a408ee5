-- kytext next to stock SQLite, in one sqlite3 shell and one connection:
-- every "stock" column is computed before the extension is loaded, every
-- "kytext" column after it, on the same rows. The library must be where
-- the loader finds it:
--   LD_LIBRARY_PATH=build sqlite3 < examples/demo.sql   (a build tree)
--   sqlite3 < examples/demo.sql                          (installed, after ldconfig)
-- scripts/main.sh runs it and draws the tables.

CREATE TABLE words(lang TEXT, word TEXT);
INSERT INTO words VALUES
  ('de', 'Straße'), ('el', 'Αθήνα'), ('tr', 'İstanbul'), ('tr', 'ılık'),
  ('ru', 'Москва'), ('pl', 'Łódź'), ('ko', '서울');

CREATE TABLE likes(word TEXT, pattern TEXT, why TEXT);
INSERT INTO likes VALUES
  ('Straße', 'STRASSE', 'ß folds to ss'),
  ('Αθήνα', 'ΑΘΉΝΑ', 'Greek case'),
  ('çay', 'ÇAY', 'Turkish ç/Ç'),
  ('Москва', 'моск%', 'Cyrillic case'),
  ('Łódź', 'ŁÓDŹ', 'Polish case'),
  ('서울', '서%', 'no case: the same for both'),
  ('Łódź', 'Lodz', 'LIKE keeps accents: unaccent(x) LIKE ''lodz'''),
  ('ILIK', 'ılık', 'no Turkish rule: I folds to i, not ı'),
  ('Straße', 'stra_e', '''_'' is one codepoint of the fold ''strasse''');

CREATE TABLE sorted(word TEXT);
INSERT INTO sorted VALUES
  ('zebra'), ('Äpfel'), ('apfel'), ('Łódź'), ('Lublin'), ('İzmir'), ('Istanbul'),
  ('Москва'), ('арбуз'), ('Αθήνα'), ('άλφα'), ('서울'), ('부산');

-- Stock SQLite: its built-in upper(), lower(), LIKE and NOCASE.
CREATE TABLE stock_case AS SELECT rowid AS id, upper(word) AS up, lower(word) AS low FROM words;
CREATE TABLE stock_like AS SELECT rowid AS id, word LIKE pattern AS hit FROM likes;
CREATE TABLE stock_order AS SELECT row_number() OVER (ORDER BY word COLLATE NOCASE) AS n, word FROM sorted;
CREATE TABLE stock_streets(name TEXT UNIQUE COLLATE NOCASE);
INSERT OR IGNORE INTO stock_streets VALUES ('Straße');
CREATE TABLE stock_inserts AS SELECT 1 AS step, changes() AS stored;
INSERT OR IGNORE INTO stock_streets VALUES ('STRASSE');
INSERT INTO stock_inserts VALUES (2, changes());

.load libkysqlite3

CREATE TABLE streets(name TEXT UNIQUE COLLATE VE1200_NOCASE);
INSERT OR IGNORE INTO streets VALUES ('Straße');
CREATE TABLE inserts AS SELECT 1 AS step, changes() AS stored;
INSERT OR IGNORE INTO streets VALUES ('STRASSE');
INSERT INTO inserts VALUES (2, changes());

.print "## upper() and lower()"
SELECT lang, word, s.up AS "stock upper", upper(word) AS "kytext upper",
       s.low AS "stock lower", lower(word) AS "kytext lower"
  FROM words JOIN stock_case AS s ON s.id = words.rowid ORDER BY words.rowid;

.print
.print "## unaccent() (stock SQLite has none)"
SELECT lang, word, unaccent(word) AS "kytext unaccent" FROM words
UNION ALL SELECT 'fr', 'Crème Brûlée', unaccent('Crème Brûlée');

.print
.print "## x LIKE pattern (1 true, 0 false)"
SELECT word AS x, pattern, s.hit AS stock, word LIKE pattern AS kytext, why
  FROM likes JOIN stock_like AS s ON s.id = likes.rowid ORDER BY likes.rowid;

.print
.print "## ORDER BY word COLLATE ..."
SELECT s.n AS "#", s.word AS "NOCASE (stock)", k.word AS "VE1200_NOCASE (kytext)"
  FROM stock_order AS s
  JOIN (SELECT row_number() OVER (ORDER BY word COLLATE VE1200_NOCASE) AS n, word FROM sorted) AS k ON k.n = s.n
 ORDER BY s.n;

.print
.print "## a UNIQUE column: INSERT OR IGNORE 'Straße', then 'STRASSE'"
SELECT 'name TEXT UNIQUE COLLATE NOCASE' AS "column",
       (SELECT group_concat(iif(stored, 'stored', 'refused: duplicate'), ', ') FROM stock_inserts) AS "the two inserts",
       (SELECT group_concat(name, ', ') FROM stock_streets) AS "rows"
UNION ALL
SELECT 'name TEXT UNIQUE COLLATE VE1200_NOCASE',
       (SELECT group_concat(iif(stored, 'stored', 'refused: duplicate'), ', ') FROM inserts),
       (SELECT group_concat(name, ', ') FROM streets);
