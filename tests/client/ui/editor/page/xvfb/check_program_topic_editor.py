"""The real program on an X server of its own: started with a project it
shows the selected topic's content in the topic editor page; a click into
the editor and a sentence typed with xdotool make the project modified; a
window manager's close request asks whether to save it, Return answers Yes,
the program ends with 0 and sqlite3 finds the sentence in the topic's
stored content.

usage: check_program_topic_editor.py XQV10 PROJECT MAIN_XVFB_DIR
"""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import display

sys.path.insert(0, sys.argv[3])
from check_program_migration import find_question, press_return  # noqa: E402
from check_program_window import (close_request, copy_project, dark_rows, find_window,  # noqa: E402
                                  program_env, report, start_xvfb)

TYPED = " Typed under Xvfb"
# The page area in the window at its design size (below the ribbon, right of
# the table of contents).
PAGE = (237, 146, 1118, 832)


def origin(dpy, window):
    t = window.translate_coords(dpy.screen().root, 0, 0)
    return -t.x, -t.y


def stored_with(project, text):
    """The captions of the topics whose stored content holds the text (the
    native stream keeps text in UTF-16)."""
    needle = text.encode("utf-16-le").hex().upper()
    out = subprocess.run(["sqlite3", project,
                          "select t.caption from topics t join topicscontent c on c.idtopics = t.idtopics "
                          "where instr(hex(c.content), '%s') > 0" % needle],
                         capture_output=True, text=True, check=True).stdout
    return [line for line in out.splitlines() if line]


def main():
    program, project = sys.argv[1], sys.argv[2]
    failures = []
    server, name = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            env = program_env(name, home)
            project = copy_project(project, home)
            if stored_with(project, TYPED):
                failures.append("the project holds the sentence before it was typed")
            run = subprocess.Popen([program, project], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            dpy = display.Display(name)
            window = find_window(dpy, os.path.basename(project) + " - Scrivane", 60)
            if window is None:
                run.kill()
                print(run.communicate()[0].decode(errors="replace"))
                print("FAIL: no window titled after the project")
                return 1
            left, top, right, bottom = PAGE
            # The editor shows the topic: lines of text in the page area
            # below its header (a loaded machine may take a while to draw).
            deadline = time.monotonic() + 30
            rows = 0
            while time.monotonic() < deadline:
                time.sleep(0.5)
                rows = dark_rows(window, left + 10, right - 10, top + 100, top + 400)
                if rows >= 10:
                    break
            time.sleep(1.0)
            if rows < 10:
                failures.append("the topic editor shows no text (%d rows of text pixels)" % rows)
            x, y = origin(dpy, window)

            def xdo(*args):
                subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True)

            # Below the text: the caret goes to the end of the document.
            xdo("mousemove", "--sync", x + (left + right) // 2, y + bottom - 40)
            xdo("click", "1")
            time.sleep(0.5)
            xdo("key", "ctrl+End")
            xdo("type", "--delay", "40", TYPED)
            time.sleep(0.5)
            close_request(dpy, window)
            # The question is any other window: the main window's own title
            # ("<project> - Scrivane") must not be taken for it.
            question = find_question(dpy, os.path.basename(project) + " - Scrivane", 60)
            if question is None:
                failures.append("closing the modified project asked nothing")
            else:
                press_return(dpy, question)
            try:
                # Saving the sample and closing take a while on a loaded machine.
                output = run.communicate(timeout=120)[0].decode(errors="replace")
                if run.returncode != 0:
                    failures.append("exit code %s: %s" % (run.returncode, output))
            except subprocess.TimeoutExpired:
                run.kill()
                output = run.communicate()[0].decode(errors="replace")
                failures.append("the program did not end after the save question; its output:\n" + output[-4000:])
            stored = stored_with(project, TYPED)
            if len(stored) != 1:
                failures.append("the typed sentence is stored in %d topics (%s)" % (len(stored), ", ".join(stored)))
    finally:
        server.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
