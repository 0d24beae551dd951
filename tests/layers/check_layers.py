#!/usr/bin/env python3
"""Holds the folders of src/ to their arrows: what each may include and link,
no SQL text and no SQLite or Qt SQL include outside the store, no QtWidgets
outside app/.

A folder may use only the folders listed for it; app/ may use all. The same
map is held against the tomarel_* libraries each CMakeLists.txt links, those
of subfolders included: a subfolder belongs to its top folder's layer."""
import pathlib
import re
import sys

ALLOWED = {
    "platform": set(),
    "values": {"platform"},
    "onix": {"platform", "values"},
    "store": {"platform", "values"},
    "transfer": {"platform"},
    "spreadsheet": {"platform"},
    "pricelist": {"platform", "values", "onix", "store", "transfer"},
    "catalogue": {"platform", "values", "store"},
    "trade": {"platform", "values", "store", "onix", "spreadsheet", "transfer"},
    "labels": {"platform", "values", "store"},
}

SQL = re.compile(r'"[^"\n]*\b(SELECT\s+\S|INSERT\s+INTO|UPDATE\s+\S+\s+SET|DELETE\s+FROM|CREATE\s+TABLE|'
                 r'ALTER\s+TABLE|DROP\s+TABLE|PRAGMA\s)', re.IGNORECASE)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)
WIDGETS = re.compile(r'^\s*#\s*include\s+<(QtWidgets/|Q(Widget|Dialog|MessageBox|FileDialog|InputDialog|'
                     r'MainWindow|Application|TableView|LineEdit|PushButton|Menu|Action)\b)', re.MULTILINE)
RAW_SQL = re.compile(r'^\s*#\s*include\s+<(sqlite3\.h|QSql\w*|QtSql/)', re.MULTILINE)
LINK = re.compile(r'target_link_libraries\(\s*(\S+)([^)]*)\)', re.DOTALL)


def main(root):
    src = pathlib.Path(root) / "src"
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        text = path.read_text(encoding="utf-8")
        rel = path.relative_to(root)
        if folder != "app":
            for used in INCLUDE.findall(text):
                if used != folder and used not in ALLOWED.get(folder, set()):
                    problems.append(f"{rel}: {folder}/ includes {used}/")
            if WIDGETS.search(text):
                problems.append(f"{rel}: QtWidgets outside app/")
        if folder != "store" and RAW_SQL.search(text):
            problems.append(f"{rel}: SQLite or Qt SQL outside store/")
        if folder != "store":
            for n, line in enumerate(text.splitlines(), 1):
                if SQL.search(line):
                    problems.append(f"{rel}:{n}: SQL outside store/: {line.strip()}")
    for cmake in sorted(src.glob("*/**/CMakeLists.txt")):
        folder = cmake.relative_to(src).parts[0]
        if folder == "app":
            continue
        for target, libs in LINK.findall(cmake.read_text(encoding="utf-8")):
            for used in re.findall(r"\btomarel_([a-z]+)\b", libs):
                if used != folder and used not in ALLOWED.get(folder, set()) and not used.endswith("resources"):
                    problems.append(f"{cmake.relative_to(root)}: {target} links tomarel_{used}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]))
