"""The real program on an X server of its own, started with a project of the
version-4 layout: it asks whether to migrate (the question box is grabbed and
must show something), Return answers Yes, the window then carries the
project's name, sqlite3 reads the new schema version from the file, and a
window manager's close request ends the program with exit code 0.

usage: check_program_migration.py XQV10 V4_SQL
"""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_program_window import end_by_close_request, find_window, program_env, report, start_xvfb, walk  # noqa: E402


def find_question(dpy, main_title_prefix, timeout):
    """A viewable window with a title that is not the main window's."""
    end = time.time() + timeout
    while time.time() < end:
        for w in walk(dpy.screen().root):
            try:
                name = w.get_wm_name()
                if name and not name.startswith(main_title_prefix) and w.get_attributes().map_state == X.IsViewable:
                    geometry = w.get_geometry()
                    if geometry.width > 100 and geometry.height > 50:
                        return w
            except Exception:
                pass
        time.sleep(0.2)
    return None


def grab_shows_something(window):
    geometry = window.get_geometry()
    image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    return len(set(image.data[i:i + 4] for i in range(0, len(image.data), 64))) > 3


def press_return(dpy, window):
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    dpy.sync()
    time.sleep(0.3)
    code = dpy.keysym_to_keycode(XK.string_to_keysym("Return"))
    xtest.fake_input(dpy, X.KeyPress, code)
    xtest.fake_input(dpy, X.KeyRelease, code)
    dpy.sync()


def schema_version(path):
    out = subprocess.run(["sqlite3", "-batch", path, "SELECT value FROM xqvmeta WHERE key = 'SchemaVersion'"],
                         capture_output=True, text=True)
    return out.stdout.strip()


def main():
    program, v4_sql = sys.argv[1], sys.argv[2]
    failures = []
    server, name = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            project = os.path.join(home, "v4.xqv")
            with open(v4_sql, "rb") as sql:
                subprocess.run(["sqlite3", "-batch", project], stdin=sql, check=True)
            env = program_env(name, home)
            run = subprocess.Popen([program, project], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            dpy = display.Display(name)
            question = find_question(dpy, "Scrivane", 60)
            if question is None:
                run.kill()
                print(run.communicate()[0].decode(errors="replace"))
                print("FAIL: no migration question")
                return 1
            time.sleep(0.5)
            print("question:", question.get_wm_name())
            if not grab_shows_something(question):
                failures.append("the question box shows nothing")
            press_return(dpy, question)
            window = find_window(dpy, "v4.xqv - Scrivane", 60)
            if window is None:
                failures.append("the migrated project did not open")
                run.kill()
                run.communicate()
            else:
                time.sleep(0.5)
                end_by_close_request(run, dpy, window, failures)
            version = schema_version(project)
            if version != "9700":
                failures.append("schema version after migration: %r" % version)
    finally:
        server.terminate()
        server.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
