"""The real program on an X server of its own with a window manager:
Shift+Ctrl+F in the topic editor opens the find and replace window as a
transient of the main window; after a real click into the editor (the main
window active again) the find window still lies above the main window, and
F1 in it starts the help viewer with the window's help page. Escape closes
it, and a close request then ends the program with 0.

usage: check_program_find_window.py XQV10 PROJECT MAIN_XVFB_FOLDER
"""
import os
import stat
import sys
import time

sys.path.insert(0, sys.argv[3])
from check_program_window import (active_window, click_in, client_of, end_session,  # noqa: E402
                                  find_titled, program_session, report, stacking, xdo)

FIND = "Find and Replace"
# In the main window at its design size: points in the topic editor page,
# the second one right of where the find window opens.
EDITOR = (700, 600)
EDITOR_BESIDE = (950, 550)


def stand_in_opener(session):
    """An xdg-open first on the program's path that writes what it is asked
    to open."""
    folder = os.path.join(session.home, "bin")
    os.makedirs(folder)
    session.opened = os.path.join(session.home, "opened.txt")
    path = os.path.join(folder, "xdg-open")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n" % session.opened)
    os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
    session.env["PATH"] = folder + os.pathsep + session.env.get("PATH", "")


def main():
    failures = []
    with program_session(sys.argv[1], sys.argv[2], prepare=stand_in_opener) as s:
        if not s.window_manager:
            print("openbox is not installed: nothing to check")
            return 0
        if s.main_window is None:
            print("FAIL: no main window")
            return 1
        main_window = s.main_window
        click_in(s.env, s.dpy, main_window, *EDITOR)
        time.sleep(0.5)
        xdo(s.env, "key", "--clearmodifiers", "shift+ctrl+f")
        find = find_titled(s.dpy, FIND, 20)
        if find is None:
            failures.append("Shift+Ctrl+F opened no find and replace window")
            end_session(s, failures)
            return report(failures)
        time.sleep(1.0)
        transient = client_of(s.dpy, find).get_wm_transient_for()
        if transient is None or transient.id != main_window.id:
            failures.append("the find window is no transient of the main window (%r)" % transient)
        # Back into the editor: the main window becomes active, the find
        # window stays above it.
        click_in(s.env, s.dpy, main_window, *EDITOR_BESIDE)
        time.sleep(1.0)
        active = active_window(s.dpy)
        if active is None or active.id != main_window.id:
            failures.append("a click into the editor did not make the main window active (%r)"
                            % (active.get_wm_name() if active is not None else None))
        order = stacking(s.dpy)
        if find.id not in order or main_window.id not in order:
            failures.append("the window manager lists the windows as %r" % order)
        elif order.index(find.id) < order.index(main_window.id):
            failures.append("the find window went under the main window")
        if find_titled(s.dpy, FIND, 0) is None:
            failures.append("the find window was hidden by the click into the editor")
        # F1 in the find window opens its help page.
        xdo(s.env, "windowactivate", "--sync", find.id)
        time.sleep(0.4)
        xdo(s.env, "key", "--clearmodifiers", "F1")
        end = time.time() + 15
        while time.time() < end and not os.path.exists(s.opened):
            time.sleep(0.2)
        time.sleep(0.3)
        target = open(s.opened).read() if os.path.exists(s.opened) else ""
        if "61.html" not in target and "find-replace" not in target:
            failures.append("F1 in the find window opened %r, not its help page" % target)
        xdo(s.env, "windowactivate", "--sync", find.id)
        xdo(s.env, "key", "Escape")
        end = time.time() + 10
        while time.time() < end and find_titled(s.dpy, FIND, 0) is not None:
            time.sleep(0.2)
        if find_titled(s.dpy, FIND, 0) is not None:
            failures.append("Escape left the find window open")
        time.sleep(0.5)
        end_session(s, failures)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
