"""kytext for Python's sqlite3 module: Unicode upper(), lower(), unaccent()
and LIKE, and the collations VE1200 and VE1200_NOCASE.

    import sqlite3
    import kytext

    conn = sqlite3.connect(":memory:")
    kytext.load(conn)
    conn.execute("SELECT upper('Straße')").fetchone()   # ('STRASSE',)
"""
import os

__all__ = ["load", "loadable_path"]


def loadable_path():
    """The path of the libkysqlite3.so that this package holds, for any
    SQLite host: the sqlite3 shell's .load, sqlite3_load_extension."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "libkysqlite3.so")


def load(conn):
    """Loads kytext into the sqlite3 connection. Extension loading is
    switched on for the load only, and off again whatever happens."""
    if not hasattr(conn, "enable_load_extension"):
        raise RuntimeError(
            "this Python's sqlite3 module cannot load extensions (it was built without them; "
            "Debian's python3 can)"
        )
    conn.enable_load_extension(True)
    try:
        conn.load_extension(loadable_path())
    finally:
        conn.enable_load_extension(False)
