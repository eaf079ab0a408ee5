-- The kytext extension at work: load it first, e.g.
--   sqlite3 :memory: -cmd '.load build/libkysqlite3' < examples/demo.sql
.headers on
.mode box

SELECT upper('Straße, ǆemal, ﬃ') AS "upper",
       lower('ΣΑΣ İstanbul') AS "lower",
       unaccent('Crème Brûlée, Łódź') AS "unaccent";

SELECT 'STRASSE' LIKE 'straße' AS "ß like ss",
       'Ärger' LIKE 'ä%' AS "Ä like ä%",
       'banana' LIKE '%a' AS "banana like %a",
       '50% off' LIKE '50!%%' ESCAPE '!' AS "escape";

CREATE TABLE words(w TEXT);
INSERT INTO words VALUES ('zebra'), ('Äpfel'), ('apfel'), ('Straße'), ('STRASSE'), ('ábaco'), ('Zürich'), ('ab'), ('a b');

SELECT group_concat(w, ' < ') AS "ORDER BY w COLLATE VE1200"
  FROM (SELECT w FROM words ORDER BY w COLLATE VE1200);
SELECT group_concat(w, ' ≤ ') AS "ORDER BY w COLLATE VE1200_NOCASE"
  FROM (SELECT w FROM words ORDER BY w COLLATE VE1200_NOCASE, w);
SELECT 'Straße' = 'STRASSE' COLLATE VE1200_NOCASE AS "Straße = STRASSE (NOCASE)",
       'Straße' = 'STRASSE' COLLATE VE1200 AS "Straße = STRASSE (VE1200)";
