#!/usr/bin/env python3
"""The layer check itself: each kind of breach, planted in a small tree, is
reported, and the clean tree passes."""
import contextlib
import io
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402

CLEAN = {
    "src/platform/CMakeLists.txt": "target_link_libraries(tomarel_platform PUBLIC Qt6::Core)\n",
    "src/store/CMakeLists.txt": "target_link_libraries(tomarel_store PUBLIC tomarel_platform Qt6::Sql)\n",
    "src/store/dataset/model.cpp": '#include <QSqlQuery>\n#include "platform/settings.h"\n',
    "src/spreadsheet/uno/CMakeLists.txt": "target_link_libraries(tomarel_uno PRIVATE uno_sal Qt6::Core)\n",
    "src/app/widgets/layout.cpp": '#include <QTableView>\n#include "store/dataset/dataset_model.h"\n',
}

BREACHES = [
    ("a subfolder's CMake file links upwards",
     "src/spreadsheet/uno/CMakeLists.txt", "target_link_libraries(tomarel_uno PRIVATE tomarel_store)\n",
     "tomarel_uno links tomarel_store"),
    ("Qt SQL included in app/",
     "src/app/widgets/layout.cpp", "#include <QSqlQueryModel>\n", "SQLite or Qt SQL outside store/"),
    ("sqlite3.h included in app/",
     "src/app/start/demo.cpp", "#include <sqlite3.h>\n", "SQLite or Qt SQL outside store/"),
    ("a nested file includes a folder it may not",
     "src/store/legacy/reader.cpp", '#include "onix/xml_document.h"\n', "store/ includes onix/"),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = pathlib.Path(root) / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_layers.main(root)
        return rc, out.getvalue()


def main():
    failures = []
    rc, out = run(CLEAN)
    if rc != 0:
        failures.append(f"clean tree reported: {out}")
    for what, rel, text, expected in BREACHES:
        rc, out = run({**CLEAN, rel: text})
        if rc == 0 or expected not in out:
            failures.append(f"{what}: got rc {rc}, output {out!r}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
