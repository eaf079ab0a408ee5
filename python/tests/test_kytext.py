"""The installed kytext package, through Python's standard sqlite3 module."""
import os
import re
import sqlite3
import subprocess
import unittest

import kytext


class LoadTest(unittest.TestCase):
    def test_functions_and_collations_after_load(self):
        conn = sqlite3.connect(":memory:")
        self.assertEqual(conn.execute("SELECT upper('Straße')").fetchone(), ("STRAßE",))  # stock SQLite
        kytext.load(conn)
        cases = [
            ("upper maps in full", "SELECT upper('Straße')", "STRASSE"),
            ("lower of Greek", "SELECT lower('ΑΘΉΝΑ')", "αθήνα"),
            ("unaccent", "SELECT unaccent('Łódź')", "Lodz"),
            ("LIKE over full case folds", "SELECT 'STRASSE' LIKE 'straße'", 1),
            ("LIKE that fails", "SELECT 'Łódź' LIKE 'Lodz'", 0),
            ("VE1200_NOCASE equality", "SELECT 'Straße' = 'STRASSE' COLLATE VE1200_NOCASE", 1),
            ("VE1200 order", "SELECT 'Äpfel' < 'Zebra' COLLATE VE1200", 1),
        ]
        for what, sql, expected in cases:
            with self.subTest(what):
                self.assertEqual(conn.execute(sql).fetchone()[0], expected)

    def test_unique_constraint_under_the_collation(self):
        conn = sqlite3.connect(":memory:")
        kytext.load(conn)
        conn.execute("CREATE TABLE streets(name TEXT UNIQUE COLLATE VE1200_NOCASE)")
        conn.execute("INSERT INTO streets VALUES ('Straße')")
        with self.assertRaises(sqlite3.IntegrityError):
            conn.execute("INSERT INTO streets VALUES ('STRASSE')")

    def test_loading_is_switched_off_again(self):
        conn = sqlite3.connect(":memory:")
        kytext.load(conn)
        with self.assertRaises(sqlite3.OperationalError):
            conn.execute("SELECT load_extension(?)", (kytext.loadable_path(),))

    def test_the_callers_loading_state_is_kept(self):
        for enabled in (False, True):
            with self.subTest(enabled=enabled):
                conn = sqlite3.connect(":memory:")
                conn.enable_load_extension(enabled)
                self.assertIs(kytext.extension_loading_enabled(conn), enabled)
                kytext.load(conn)
                self.assertIs(kytext.extension_loading_enabled(conn), enabled)
                self.assertEqual(conn.execute("SELECT upper('ß')").fetchone(), ("SS",))
                if enabled:  # still on: the caller's own load goes through
                    conn.load_extension(kytext.loadable_path())
                else:
                    with self.assertRaises(sqlite3.OperationalError):
                        conn.load_extension(kytext.loadable_path())

    def test_loading_state_follows_each_switch(self):
        conn = sqlite3.connect(":memory:")
        states = []
        for enabled in (True, False, True, False):
            conn.enable_load_extension(enabled)
            states.append(kytext.extension_loading_enabled(conn))
        self.assertEqual(states, [True, False, True, False])

    def test_an_authorizer_that_denies_counts_as_off(self):
        conn = sqlite3.connect(":memory:")
        conn.enable_load_extension(True)
        conn.set_authorizer(lambda action, *args: sqlite3.SQLITE_DENY if action == sqlite3.SQLITE_FUNCTION
                            and args[1] == "load_extension" else sqlite3.SQLITE_OK)
        kytext.load(conn)  # enabled for the load, off after it
        conn.set_authorizer(None)
        self.assertFalse(kytext.extension_loading_enabled(conn))
        self.assertEqual(conn.execute("SELECT upper('ß')").fetchone(), ("SS",))

    def test_version_is_the_headers(self):
        header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "include", "kytext.h")
        with open(header, encoding="utf-8") as f:
            text = f.read()
        parts = [re.search(r"^#define KYTEXT_VERSION_%s (\d+)" % p, text, re.M).group(1)
                 for p in ("MAJOR", "MINOR", "PATCH")]
        self.assertEqual(kytext.__version__, ".".join(parts))

    def test_each_connection_loads_its_own(self):
        first, second = sqlite3.connect(":memory:"), sqlite3.connect(":memory:")
        kytext.load(first)
        self.assertEqual(first.execute("SELECT upper('ß')").fetchone(), ("SS",))
        self.assertEqual(second.execute("SELECT upper('ß')").fetchone(), ("ß",))
        kytext.load(second)
        self.assertEqual(second.execute("SELECT upper('ß')").fetchone(), ("SS",))

    def test_loadable_path_serves_the_sqlite3_shell(self):
        path = kytext.loadable_path()
        self.assertTrue(os.path.isfile(path), path)
        out = subprocess.run(["sqlite3", ":memory:", "-cmd", ".load " + path, "SELECT unaccent('Crème')"],
                             capture_output=True, text=True, check=True).stdout
        self.assertEqual(out.strip(), "Creme")

    def test_a_module_without_extension_loading_is_named(self):
        class NoExtensions:
            pass

        with self.assertRaisesRegex(RuntimeError, "cannot load extensions"):
            kytext.load(NoExtensions())


if __name__ == "__main__":
    unittest.main()
