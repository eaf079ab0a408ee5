"""Draws the sqlite3 shell's tab-separated results as boxed tables whose
columns line up on a terminal: the shell pads by codepoints, which leaves
wide (Hangul, CJK) and zero-width (combining) characters out of line.

    sqlite3 -tabs -header < examples/demo.sql | python3 scripts/table.py

A line "## TITLE" starts a table: the line after it is the header and every
following line with as many fields is a row. Any other line is copied.
"""
import sys
import unicodedata


def width(text):
    w = 0
    for c in text:
        if unicodedata.combining(c) or unicodedata.category(c) in ("Mn", "Me", "Cf"):
            continue
        w += 2 if unicodedata.east_asian_width(c) in ("W", "F") else 1
    return w


def pad(text, size):
    return text + " " * (size - width(text))


def draw(title, rows):
    sizes = [max(width(r[i]) for r in rows) for i in range(len(rows[0]))]
    line = lambda left, mid, right: left + mid.join("─" * (s + 2) for s in sizes) + right
    out = [title, line("┌", "┬", "┐")]
    for n, r in enumerate(rows):
        out.append("│" + "│".join(" " + pad(f, s) + " " for f, s in zip(r, sizes)) + "│")
        if n == 0:
            out.append(line("├", "┼", "┤"))
    out.append(line("└", "┴", "┘"))
    print("\n".join(out))


def main():
    title, rows = None, []
    for raw in sys.stdin:
        text = raw.rstrip("\n")
        fields = text.split("\t")
        if title is not None and (not rows or len(fields) == len(rows[0])):
            rows.append(fields)
            continue
        if title is not None:
            draw(title, rows)
            title, rows = None, []
        if text.startswith("## "):
            title = text[3:]
        else:
            print(text)
    if title is not None and rows:
        draw(title, rows)


if __name__ == "__main__":
    main()
