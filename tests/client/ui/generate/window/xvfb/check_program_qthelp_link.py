"""The real program on an X server of its own with a window manager: a Qt
Help build generated from the generate window (key tips Alt, H, G; the
Generate button) ends with a summary whose "Open file" link, clicked for
real, starts Qt Assistant beside the configured Qt Help compiler (here a
stand-in that writes its arguments) with -collectionFile and the generated
collection file. Close and a close request then end the program.

usage: check_program_qthelp_link.py XQV10 PROJECT MAIN_XVFB_FOLDER
"""
import os
import shutil
import sqlite3
import stat
import sys
import tempfile
import time

import numpy

sys.path.insert(0, sys.argv[3])
from check_program_window import (click_in, end_session, find_titled, grab, program_session,  # noqa: E402
                                  report, xdo)

OUTPUT = "QtHelp/sample.qhc"


def qhelpgenerator():
    for candidate in ("/usr/lib/qt6/libexec/qhelpgenerator", shutil.which("qhelpgenerator") or ""):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return None


def stand_in_qt(folder, generator, record):
    """The Qt Help compiler and, beside it, an assistant that writes its
    arguments one a line."""
    os.makedirs(folder)
    os.symlink(generator, os.path.join(folder, "qhelpgenerator"))
    assistant = os.path.join(folder, "assistant")
    with open(assistant, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s'\n" % record)
    os.chmod(assistant, os.stat(assistant).st_mode | stat.S_IEXEC)
    return os.path.join(folder, "qhelpgenerator")


def prepare(session, generator):
    """The stand-ins configured as the program's Qt Help compiler, and the
    project's one enabled build a Qt Help build."""
    session.record = os.path.join(session.home, "assistant.args")
    session.collection = os.path.join(session.home, OUTPUT)
    compiler = stand_in_qt(os.path.join(session.home, "qt"), generator, session.record)
    folder = os.path.join(session.home, "config", "Morvane Software", "Scrivane", "V10")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Program.ini"), "w") as f:
        f.write("[Program]\nQtHelp=%s\n" % compiler)
    with sqlite3.connect(session.project) as db:
        db.execute("UPDATE builds SET enabled = 0")
        idproject = db.execute("SELECT idproject FROM builds LIMIT 1").fetchone()[0]
        db.execute("INSERT INTO builds (idbuilds, `order`, name, kind, enabled, output, idproject) "
                   "VALUES ('5E1F0C2A9B7D4E6F8A1B2C3D4E5F6A7B', 6, 'Qt Help', 'qthelp', -1, ?, ?)",
                   (OUTPUT, idproject))
    db.close()


def last_link(image):
    """A point on the last link of the log (the summary's "Open file"): just
    above and left of the right end of the lowest link-blue underline."""
    pixels = numpy.array(image.convert("RGB"), dtype=numpy.int16)
    blue = (pixels[:, :, 2] > 150) & (pixels[:, :, 0] < 90) & (pixels[:, :, 1] < 90)
    rows = numpy.nonzero(blue.any(axis=1))[0]
    if len(rows) == 0:
        return None
    y = rows[-1]
    xs = numpy.nonzero(blue[y])[0]
    return int(xs[-1]) - 10, int(y) - 5


def main():
    generator = qhelpgenerator()
    if generator is None:
        print("no Qt Help compiler installed: nothing to check")
        return 0
    failures = []
    with program_session(sys.argv[1], sys.argv[2], prepare=lambda s: prepare(s, generator)) as s:
        if s.main_window is None:
            print("FAIL: no main window")
            return 1
        xdo(s.env, "windowactivate", "--sync", s.main_window.id)
        for key in ("alt", "h", "g"):
            xdo(s.env, "key", "--clearmodifiers", key)
            time.sleep(0.4)
        window = find_titled(s.dpy, "Generate documentation", 20)
        if window is None:
            failures.append("the Generate command opened no generate window")
            end_session(s, failures)
            return report(failures)
        time.sleep(1.0)
        geometry = window.get_geometry()
        # The footer's buttons: Generate, then Close at the right edge.
        click_in(s.env, s.dpy, window, geometry.width - 8 - 115 - 6 - 57, geometry.height - 24)
        end = time.time() + 120
        while time.time() < end and not os.path.exists(s.collection):
            time.sleep(0.3)
        time.sleep(2.0)
        if not os.path.exists(s.collection):
            failures.append("no collection file " + s.collection)
        image = grab(window)
        link = last_link(image)
        if link is None:
            failures.append("the summary shows no link")
        if failures:  # the picture to look into, kept only then
            image.save(os.path.join(tempfile.gettempdir(), "generate-qthelp.png"))
        else:
            click_in(s.env, s.dpy, window, *link)
            end = time.time() + 10
            while time.time() < end and not os.path.exists(s.record):
                time.sleep(0.2)
            time.sleep(0.3)
            args = open(s.record).read().splitlines() if os.path.exists(s.record) else None
            if args != ["-collectionFile", s.collection]:
                failures.append("the assistant was started with %r, not -collectionFile %s" % (args, s.collection))
        click_in(s.env, s.dpy, window, geometry.width - 8 - 57, geometry.height - 24)
        time.sleep(1.0)
        end_session(s, failures)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
