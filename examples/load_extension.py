"""Loads the kytext extension with Python's standard sqlite3 module.

    python3 examples/load_extension.py build/libkysqlite3.so
"""
import sqlite3
import sys

library = sys.argv[1] if len(sys.argv) > 1 else "build/libkysqlite3.so"
db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
db.load_extension(library)
db.enable_load_extension(False)

upper, like, equal = db.execute(
    "SELECT upper('Straße'), 'STRASSE' LIKE 'straße', 'Straße' = 'STRASSE' COLLATE VE1200_NOCASE"
).fetchone()
words = [w for (w,) in db.execute(
    "SELECT column1 FROM (VALUES ('Zebra'), ('äpfel'), ('Apfel'), ('apfel')) ORDER BY column1 COLLATE VE1200")]
print(upper, like, equal, " ".join(words))
assert (upper, like, equal) == ("STRASSE", 1, 1)
assert words == ["apfel", "äpfel", "Apfel", "Zebra"], words
