"""The real program on an X server of its own with a window manager: the
first press of the ribbon's "AI Assistant" button (Tools tab) asks for the
licence agreement, and that question is the active window above the
assistant window (not hidden under the always-on-top assistant, which would
leave the program looking frozen); declining it closes the assistant, and a
close request then ends the program with 0.

usage: check_program_consent.py XQV10 PROJECT MAIN_XVFB_FOLDER
"""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import display

sys.path.insert(0, sys.argv[3])
from check_program_window import (active_window, click_in, copy_project, end_by_close_request,  # noqa: E402
                                  find_titled, find_window, program_env, report, stacking,
                                  start_window_manager, start_xvfb, xdo)

CONSENT = "AI Assistant license agreement"
# In the main window at its design size: the ribbon's Tools tab and, on it,
# the "AI Assistant" button of the Services group.
TOOLS_TAB = (257, 38)
AI_BUTTON = (667, 80)


def main():
    program, project = sys.argv[1], sys.argv[2]
    failures = []
    server, name = start_xvfb()
    wm = None
    try:
        with tempfile.TemporaryDirectory() as home:
            wm = start_window_manager(name, home)
            if wm is None:
                print("openbox is not installed: nothing to check")
                return 0
            env = program_env(name, home)
            project = copy_project(project, home)
            run = subprocess.Popen([program, project], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            dpy = display.Display(name)
            main_window = find_window(dpy, os.path.basename(project) + " - Scrivane", 60)
            if main_window is None:
                run.kill()
                print(run.communicate()[0].decode(errors="replace"))
                print("FAIL: no main window")
                return 1
            time.sleep(1.5)
            click_in(env, dpy, main_window, *TOOLS_TAB)
            time.sleep(0.6)
            click_in(env, dpy, main_window, *AI_BUTTON)
            consent = find_titled(dpy, CONSENT, 20)
            if consent is None:
                failures.append("the AI Assistant button asked for no licence agreement")
            else:
                time.sleep(1.0)
                active = active_window(dpy)
                active_name = active.get_wm_name() if active is not None else None
                if active is None or active.id != consent.id:
                    failures.append("the active window is %r, not the licence agreement" % active_name)
                assistant = find_titled(dpy, "AI Assistant", 1)
                order = stacking(dpy)
                if assistant is not None and assistant.id != consent.id and assistant.id in order \
                        and consent.id in order and order.index(consent.id) < order.index(assistant.id):
                    failures.append("the licence agreement lies under the assistant window")
                # Escape declines: the question and the assistant go.
                xdo(env, "key", "--window", consent.id, "Escape")
                end = time.time() + 10
                while time.time() < end and find_titled(dpy, "AI Assistant", 0.2) is not None:
                    time.sleep(0.2)
                if find_titled(dpy, "AI Assistant", 0.5) is not None:
                    failures.append("declining the agreement left an assistant window or the question open")
            end_by_close_request(run, dpy, main_window, failures)
    finally:
        if wm is not None:
            wm.terminate()
        server.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
