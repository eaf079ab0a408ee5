"""The README's examples, run as a reader would paste them.

    python3 tests/readme_test.py sql LIBRARY README.md
        every ```sql block in one sqlite3 shell with the extension loaded,
        statement by statement; a statement followed by "-- TEXT" must
        print TEXT (its rows joined by ", ", columns by "|")
    python3 tests/readme_test.py demo LIBRARY README.md DEMO_SQL TABLE_PY
        the ```text block after the comment naming scripts/main.sh appears,
        line for line, in the demo's drawn output
    python3 tests/readme_test.py python PYTHON README.md
        every ```python block run by PYTHON; each print(...) followed by
        "# TEXT" must print TEXT
    python3 tests/readme_test.py shell README.md OUT_DIR
        every ```sh block written to OUT_DIR as NN-LLLL.sh (NN its place,
        LLLL its first line), for tests/readme_shell_test.sh to run in
        order; a block right after the line "<!-- readme-shell: skip
        REASON -->" is left out, and the reason printed
"""
import os
import re
import subprocess
import sys


def blocks(readme, language):
    """The fenced blocks of the language, each as (first line number, lines)."""
    out, current, start = [], None, 0
    with open(readme, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if current is None and line == "```" + language:
                current, start = [], n + 1
            elif current is not None and line == "```":
                out.append((start, current))
                current = None
            elif current is not None:
                current.append(line)
    return out


def fail(message):
    sys.exit("README: " + message)


def check_sql(library, readme):
    statements = []  # (line number, statement, expected output or None)
    for start, lines in blocks(readme, "sql"):
        pending, first = [], 0
        for n, line in enumerate(lines, start):
            if not pending and (not line.strip() or line.lstrip().startswith("--")):
                continue
            if not pending:
                first = n
            m = re.match(r"^(.*;)\s*--\s?(.*)$", line)
            code, expected = (m.group(1), m.group(2).strip()) if m else (line, None)
            pending.append(code)
            if code.rstrip().endswith(";"):
                statements.append((first, "\n".join(pending), expected))
                pending = []
        if pending:
            fail(f"line {first}: a statement without its ';'")
    if not statements:
        fail("no ```sql block")
    script = ".bail on\n" + "".join(f".print @@{i}\n{s}\n" for i, (_, s, _) in enumerate(statements))
    run = subprocess.run(["sqlite3", ":memory:", "-cmd", ".load " + library], input=script,
                         capture_output=True, text=True)
    outputs, current = {}, None
    for line in run.stdout.split("\n"):
        if line.startswith("@@"):
            current = int(line[2:])
            outputs[current] = []
        elif current is not None and line:
            outputs[current].append(line)
    if run.returncode != 0:
        failed = max(outputs) if outputs else 0
        fail(f"line {statements[failed][0]}: {statements[failed][1]!r} failed: {run.stderr.strip()}")
    for i, (n, statement, expected) in enumerate(statements):
        got = ", ".join(outputs.get(i, []))
        if expected is not None and got != expected:
            fail(f"line {n}: {statement!r} printed {got!r}, the README says {expected!r}")
    print(f"ok: {len(statements)} SQL statements, "
          f"{sum(e is not None for _, _, e in statements)} results as the README gives them")


def check_demo(library, readme, demo, table):
    text = open(readme, encoding="utf-8").read()
    m = re.search(r"<!-- scripts/main.sh prints these lines[^>]*-->\n```text\n(.*?)\n```", text, re.S)
    if not m:
        fail("no ```text block after the comment naming scripts/main.sh")
    excerpt = m.group(1).split("\n")
    env = dict(os.environ, LD_LIBRARY_PATH=os.path.dirname(library))
    with open(demo, encoding="utf-8") as f:
        out = subprocess.run(["sqlite3", "-tabs", "-header"], stdin=f, capture_output=True, text=True, env=env,
                             check=True).stdout
    drawn = subprocess.run([sys.executable, table], input=out, capture_output=True, text=True,
                           check=True).stdout.split("\n")
    for i in range(len(drawn)):
        if drawn[i:i + len(excerpt)] == excerpt:
            print(f"ok: the demo prints the README's {len(excerpt)} lines")
            return
    fail("the demo's output does not hold the excerpt; it printed:\n" + "\n".join(drawn))


def check_python(python, readme):
    found = blocks(readme, "python")
    if not found:
        fail("no ```python block")
    for start, lines in found:
        expected = [m.group(1).strip() for line in lines
                    if (m := re.match(r"^\s*print\(.*\)\s*#\s?(.*)$", line))]
        run = subprocess.run([python, "-c", "\n".join(lines)], capture_output=True, text=True)
        if run.returncode != 0:
            fail(f"the python block at line {start} failed: {run.stderr.strip()}")
        got = run.stdout.rstrip("\n").split("\n")
        if got != expected:
            fail(f"the python block at line {start} printed {got}, the README says {expected}")
    print(f"ok: {len(found)} python blocks")


def write_shell(readme, out):
    found = blocks(readme, "sh")
    if not found:
        fail("no ```sh block")
    with open(readme, encoding="utf-8") as f:
        lines = f.read().split("\n")
    os.makedirs(out, exist_ok=True)
    written = 0
    for place, (start, block) in enumerate(found, 1):
        marker = re.match(r"^<!-- readme-shell: skip (.*) -->$", lines[start - 3]) if start >= 3 else None
        if marker:
            print(f"SKIPPED: the sh block at line {start}: {marker.group(1)}")
            continue
        with open(os.path.join(out, f"{place:02d}-{start:04d}.sh"), "w", encoding="utf-8") as f:
            f.write("\n".join(block) + "\n")
        written += 1
    print(f"{written} sh blocks written to {out}")


if __name__ == "__main__":
    mode, args = sys.argv[1], sys.argv[2:]
    {"sql": check_sql, "demo": check_demo, "python": check_python, "shell": write_shell}[mode](*args)
