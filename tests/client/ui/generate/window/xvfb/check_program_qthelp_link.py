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
import subprocess
import sys
import tempfile
import time

import numpy

sys.path.insert(0, sys.argv[3])
from check_program_migration import find_question, press_return  # noqa: E402
from check_program_window import (click_in, close_request, copy_project, end_by_close_request,  # noqa: E402
                                  find_titled, find_window, grab, program_env, report, start_window_manager,
                                  start_xvfb, xdo)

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


def settings(home, generator):
    folder = os.path.join(home, "config", "Morvane Software", "Scrivane", "V10")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Program.ini"), "w") as f:
        f.write("[Program]\nQtHelp=%s\n" % generator)


def add_qthelp_build(project):
    with sqlite3.connect(project) as db:
        db.execute("UPDATE builds SET enabled = 0")
        idproject = db.execute("SELECT idproject FROM builds LIMIT 1").fetchone()[0]
        db.execute("INSERT INTO builds (idbuilds, `order`, name, kind, enabled, output, idproject) "
                   "VALUES ('5E1F0C2A9B7D4E6F8A1B2C3D4E5F6A7B', 6, 'Qt Help', 'qthelp', -1, ?, ?)",
                   (OUTPUT, idproject))
    db.close()


def last_link(image):
    """The middle of the rightmost run of link-blue pixels in the lowest row
    of the log that has any (the summary's "Open file")."""
    pixels = numpy.array(image.convert("RGB"), dtype=numpy.int16)
    blue = (pixels[:, :, 2] > 150) & (pixels[:, :, 0] < 90) & (pixels[:, :, 1] < 90)
    rows = numpy.nonzero(blue.any(axis=1))[0]
    if len(rows) == 0:
        return None
    y = rows[-1]
    xs = numpy.nonzero(blue[y])[0]
    return int(xs[-1]) - 10, int(y) - 5


def main():
    program, project = sys.argv[1], sys.argv[2]
    generator = qhelpgenerator()
    if generator is None:
        print("no Qt Help compiler installed: nothing to check")
        return 0
    failures = []
    server, name = start_xvfb()
    wm = None
    try:
        with tempfile.TemporaryDirectory() as home:
            wm = start_window_manager(name, home)
            record = os.path.join(home, "assistant.args")
            settings(home, stand_in_qt(os.path.join(home, "qt"), generator, record))
            env = program_env(name, home)
            project = copy_project(project, home)
            add_qthelp_build(project)
            collection = os.path.join(home, OUTPUT)
            run = subprocess.Popen([program, project], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            from Xlib import display
            dpy = display.Display(name)
            main_window = find_window(dpy, os.path.basename(project) + " - Scrivane", 60)
            if main_window is None:
                run.kill()
                print(run.communicate()[0].decode(errors="replace"))
                print("FAIL: no main window")
                return 1
            time.sleep(1.5)
            xdo(env, "windowactivate", "--sync", main_window.id)
            for key in ("alt", "h", "g"):
                xdo(env, "key", "--clearmodifiers", key)
                time.sleep(0.4)
            window = find_titled(dpy, "Generate documentation", 20)
            if window is None:
                failures.append("the Generate command opened no generate window")
                end_by_close_request(run, dpy, main_window, failures)
                return report(failures)
            time.sleep(1.0)
            geometry = window.get_geometry()
            click_in(env, dpy, window, geometry.width - 8 - 115 - 6 - 57, geometry.height - 24)
            end = time.time() + 120
            while time.time() < end and not os.path.exists(collection):
                time.sleep(0.3)
            time.sleep(2.0)
            if not os.path.exists(collection):
                failures.append("no collection file " + collection)
            image = grab(window)
            image.save(os.path.join(tempfile.gettempdir(), "generate-qthelp.png"))
            link = last_link(image)
            if link is None:
                failures.append("the summary shows no link")
            else:
                click_in(env, dpy, window, *link)
                end = time.time() + 10
                while time.time() < end and not os.path.exists(record):
                    time.sleep(0.2)
                time.sleep(0.3)
                args = open(record).read().splitlines() if os.path.exists(record) else None
                if args != ["-collectionFile", collection]:
                    failures.append("the assistant was started with %r, not -collectionFile %s" % (args, collection))
            click_in(env, dpy, window, geometry.width - 8 - 57, geometry.height - 24)
            time.sleep(1.0)
            close_request(dpy, main_window)
            question = find_question(dpy, os.path.basename(project), 10)
            if question is not None:
                press_return(dpy, question)
            try:
                output_text = run.communicate(timeout=30)[0].decode(errors="replace")
                if run.returncode != 0:
                    failures.append("exit code %s: %s" % (run.returncode, output_text))
            except subprocess.TimeoutExpired:
                run.kill()
                run.communicate()
                failures.append("the program did not end")
    finally:
        if wm is not None:
            wm.terminate()
        server.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
