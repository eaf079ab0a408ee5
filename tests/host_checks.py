"""The checks that every SQLite host with kytext must pass, from
fixtures/host_checks.json: a table with a UNIQUE column under
VE1200_NOCASE, queries with their known rows, and names its index must
refuse. The cluster test runs them through each dqlite node; the Node.js
test reads the same file.

    python3 tests/host_checks.py LIBRARY [CHECKS_JSON]
        runs them in the sqlite3 shell with LIBRARY loaded: the known rows
        are what a local SQLite with kytext gives.
"""
import json
import os
import subprocess
import sys

DEFAULT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "host_checks.json")


def load(path=DEFAULT):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def fill(checks, execute):
    """Makes the table through execute(sql, params)."""
    execute(checks["schema"], [])
    for name in checks["names"]:
        execute("INSERT INTO t(name) VALUES (?)", [name])


def run(checks, query, execute, where):
    """Each query through query(sql, params) -> rows (sequences), each
    duplicate through execute(sql, params), which must raise an error whose
    str() holds the unique index's message. Returns the number of checks;
    raises AssertionError naming `where` at the first difference."""
    for q in checks["queries"]:
        got = [list(row) for row in query(q["sql"], q["params"])]
        if got != q["rows"]:
            raise AssertionError(f"{where}: {q['sql']} {q['params']} gave {got}, expected {q['rows']}")
    for name in checks["duplicates"]:
        try:
            execute("INSERT INTO t(name) VALUES (?)", [name])
        except Exception as e:  # each host raises its own kind
            if checks["duplicate_error"] not in str(e):
                raise AssertionError(f"{where}: inserting {name!r} failed otherwise: {e}") from e
        else:
            raise AssertionError(f"{where}: {name!r} was inserted beside its equal under VE1200_NOCASE")
    return len(checks["queries"]) + len(checks["duplicates"])


def sql_literal(value):
    return "'" + value.replace("'", "''") + "'" if isinstance(value, str) else str(value)


def inline(sql, params):
    for p in params:
        sql = sql.replace("?", sql_literal(p), 1)
    return sql


def main(library, path=DEFAULT):
    checks = load(path)
    # One shell: the table made once, then each statement on its own, its
    # rows read back as JSON.
    def shell(statements):
        script = "".join(s + ";\n.print @@\n" for s in statements)
        out = subprocess.run(["sqlite3", ":memory:", "-cmd", ".load " + library, "-json"], input=script,
                             capture_output=True, text=True)
        return out.stdout.split("@@\n"), out.stderr
    setup = [checks["schema"]] + [inline("INSERT INTO t(name) VALUES (?)", [n]) for n in checks["names"]]
    count = 0
    for q in checks["queries"]:
        outputs, err = shell(setup + [inline(q["sql"], q["params"])])
        rows = [list(r.values()) for r in json.loads(outputs[len(setup)] or "[]")]
        if rows != q["rows"] or err:
            sys.exit(f"the sqlite3 shell: {q['sql']} gave {rows} {err.strip()}, the fixture says {q['rows']}")
        count += 1
    for name in checks["duplicates"]:
        _, err = shell(setup + [inline("INSERT INTO t(name) VALUES (?)", [name])])
        if checks["duplicate_error"] not in err:
            sys.exit(f"the sqlite3 shell inserted {name!r} beside its equal: {err.strip()}")
        count += 1
    print(f"ok: the sqlite3 shell with kytext gives the fixture's {count} answers")


if __name__ == "__main__":
    main(*sys.argv[1:])
