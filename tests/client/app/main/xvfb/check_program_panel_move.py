"""The real program on an X server of its own: the table of contents panel
dragged by its caption with xdotool towards the right edge leaves the dock
and floats there; a window manager's close request still ends the program
with exit code 0 (the floating panel goes with the window), and a second
start shows the panel where it was left.

usage: check_program_panel_move.py XQV10 PROJECT
"""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_program_window import copy_project, end_by_close_request, find_window, program_env, report, start_xvfb  # noqa: E402

PANEL = "Table of contents"


def origin(dpy, window):
    t = window.translate_coords(dpy.screen().root, 0, 0)
    return -t.x, -t.y


def floating_panel(dpy):
    """The panel as a top-level window of its own: its left edge, else None."""
    for w in dpy.screen().root.query_tree().children:
        try:
            if w.get_wm_name() == PANEL and w.get_attributes().map_state == X.IsViewable:
                return origin(dpy, w)[0]
        except Exception:
            pass
    return None


def start(program, project, env, dpy):
    run = subprocess.Popen([program, project], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    window = find_window(dpy, os.path.basename(project) + " - Scrivane", 60)
    time.sleep(1.5)
    return run, window


def main():
    program, project = sys.argv[1], sys.argv[2]
    failures = []
    server, name = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            env = program_env(name, home)
            # A copy of its own: the project server locks an open project, and
            # other checks may open the same one at the same time.
            project = copy_project(project, home)
            dpy = display.Display(name)
            run, window = start(program, project, env, dpy)
            if window is None:
                run.kill()
                print(run.communicate()[0].decode(errors="replace"))
                print("FAIL: no main window")
                return 1
            if floating_panel(dpy) is not None:
                failures.append("the panel floats before it was moved")
            x, y = origin(dpy, window)
            width = window.get_geometry().width

            def xdo(*args):
                subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True)

            # The panel's caption sits below the ribbon at the left.
            xdo("mousemove", x + 70, y + 156)
            time.sleep(0.2)
            xdo("mousedown", 1)
            for i in range(1, 21):
                xdo("mousemove", x + 70 + i * (width - 80) // 20, y + 156 + i * 12)
                time.sleep(0.05)
            xdo("mouseup", 1)
            time.sleep(1)
            left = floating_panel(dpy)
            if left is None or left < x + width // 2:
                failures.append("the dragged panel is not at the right: %s" % left)
            end_by_close_request(run, dpy, window, failures, "first start")

            run, window = start(program, project, env, dpy)
            if window is None:
                run.kill()
                failures.append("second start: no main window")
            else:
                again = floating_panel(dpy)
                if again is None or left is None or abs(again - left) > 40:
                    failures.append("second start: the panel is at %s, left at %s" % (again, left))
                end_by_close_request(run, dpy, window, failures, "second start")
    finally:
        server.terminate()
        server.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
