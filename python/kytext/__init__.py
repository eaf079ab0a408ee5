"""kytext for Python's sqlite3 module: Unicode upper(), lower(), unaccent()
and LIKE, and the collations VE1200 and VE1200_NOCASE.

    import sqlite3
    import kytext

    conn = sqlite3.connect(":memory:")
    kytext.load(conn)
    conn.execute("SELECT upper('Straße')").fetchone()   # ('STRASSE',)
"""
import os
import sqlite3
import uuid

from ._version import __version__

__all__ = ["__version__", "load", "loadable_path", "extension_loading_enabled"]


def loadable_path():
    """The path of the libkysqlite3.so that this package holds, for any
    SQLite host: the sqlite3 shell's .load, sqlite3_load_extension."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "libkysqlite3.so")


def extension_loading_enabled(conn):
    """Whether extension loading is on for the connection, as
    conn.enable_load_extension() last set it.

    Python's sqlite3 module has no getter, so the connection is asked to load
    a file that does not exist through SQL's load_extension(): SQLite refuses
    that with "not authorized" when loading is off, and otherwise fails to
    open the file. Nothing is loaded either way."""
    missing = os.path.join(os.path.dirname(os.path.abspath(__file__)), "no-such-file-" + uuid.uuid4().hex)
    try:
        conn.execute("SELECT load_extension(?)", (missing,)).fetchall()
    except sqlite3.OperationalError as e:
        # An authorizer that denies the call says "not authorized to use
        # function: load_extension": then loading is taken to be off, so that
        # load() never leaves it on.
        return not str(e).startswith("not authorized")
    raise RuntimeError("load_extension() of a missing file succeeded: " + missing)


def load(conn):
    """Loads kytext into the sqlite3 connection. Extension loading is
    switched on for the load if it was off, and off again afterwards
    whatever happens; a connection that had it on keeps it on."""
    if not hasattr(conn, "enable_load_extension"):
        raise RuntimeError(
            "this Python's sqlite3 module cannot load extensions (it was built without them; "
            "Debian's /usr/bin/python3 can)"
        )
    was_enabled = extension_loading_enabled(conn)
    if not was_enabled:
        conn.enable_load_extension(True)
    try:
        conn.load_extension(loadable_path())
    finally:
        if not was_enabled:
            conn.enable_load_extension(False)
