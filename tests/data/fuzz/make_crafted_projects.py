#!/usr/bin/env python3
"""Writes the crafted project files of tests/data/fuzz/project_file/ (crafted-*.gpf) from the
seed project beside them. Each is one way a file can try to crash, hang or exhaust the program
on opening; the project tests open each and expect a clear refusal."""
import os
import shutil
import sqlite3
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "project_file")
SEED = os.path.join(HERE, "seed-drawing.gpf")
FIELD_BOOK_CLASS = "{51FBD06F-CB1A-43C0-BB98-AC295D351DD1}"


def tag_name(kind, name):
    n = name.encode("utf-16-le")
    return bytes([kind]) + struct.pack("<H", len(name)) + n


def app_data(extra=b""):
    # a tagged stream: root "VERSION", then whatever the case adds
    return b"GTAG" + struct.pack("<I", 1) + tag_name(1, "VERSION") + extra


def craft(name, *sql, app=app_data()):
    path = os.path.join(HERE, name)
    shutil.copyfile(SEED, path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode = DELETE")
    if app is not None:
        db.execute("INSERT INTO elem(parent, name, kind, data) VALUES(0, 'ApplicationData', 2, ?)", (app,))
    for s in sql:
        db.executescript(s)
    db.commit()
    db.close()


ELEM_NO_KEY = """
CREATE TABLE elem_copy(id INTEGER, parent INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,
                       kind INTEGER NOT NULL, data BLOB);
INSERT INTO elem_copy SELECT * FROM elem;
DROP TABLE elem;
ALTER TABLE elem_copy RENAME TO elem;
"""

# An element listed under itself: the table has no key, so one id has two rows.
craft("crafted-self-child.gpf", ELEM_NO_KEY,
      "INSERT INTO elem VALUES(100, 0, 'Xmq', 1, x''); INSERT INTO elem VALUES(100, 100, 'Xmq', 1, x'');")
# The element table is a view over a query that never ends.
craft("crafted-endless-view.gpf", """
ALTER TABLE elem RENAME TO elem_rows;
CREATE VIEW elem AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)
  SELECT elem_rows.* FROM elem_rows, n;
""")
# The element table is a view that makes every stream a gigabyte of zeros.
craft("crafted-huge-view.gpf", """
ALTER TABLE elem RENAME TO elem_rows;
CREATE VIEW elem AS SELECT id, parent, name, kind,
  CASE WHEN kind = 2 THEN zeroblob(1000000000) ELSE data END AS data FROM elem_rows;
""")
# A column the program never writes.
craft("crafted-extra-column.gpf", "ALTER TABLE elem ADD COLUMN note TEXT;")
# A project without its application data.
craft("crafted-no-application-data.gpf", app=None)
# A field book named as a project.
craft("crafted-field-book.gpf", "UPDATE meta SET value = '%s' WHERE key = 'class';" % FIELD_BOOK_CLASS)
# Application data whose text item declares 16 million characters and holds four.
craft("crafted-huge-text.gpf",
      app=app_data(tag_name(4, "AppName") + struct.pack("<I", 16 * 1024 * 1024) + "abcd".encode("utf-16-le")))
