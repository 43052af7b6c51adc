"""The real program on an X server of its own with a window manager: the
first press of the ribbon's "AI Assistant" button (Tools tab) asks for the
licence agreement, and that question is the active window above the
assistant window (not hidden under the always-on-top assistant, which would
leave the program looking frozen); declining it closes the assistant, and a
close request (Return on a question whether to save) then ends the program
with 0.

usage: check_program_consent.py XQV10 PROJECT MAIN_XVFB_FOLDER
"""
import sys
import time

sys.path.insert(0, sys.argv[3])
from check_program_window import (active_window, click_in, end_session, find_titled,  # noqa: E402
                                  program_session, report, stacking, xdo)

CONSENT = "AI Assistant license agreement"
# The assistant window's title with the program's name after it.
ASSISTANT = "AI Assistant \u2014"
# In the main window at its design size: the ribbon's Tools tab and, on it,
# the "AI Assistant" button of the Services group.
TOOLS_TAB = (257, 38)
AI_BUTTON = (667, 80)


def main():
    failures = []
    with program_session(sys.argv[1], sys.argv[2]) as s:
        if not s.window_manager:
            print("openbox is not installed: nothing to check")
            return 0
        if s.main_window is None:
            print("FAIL: no main window")
            return 1
        click_in(s.env, s.dpy, s.main_window, *TOOLS_TAB)
        time.sleep(0.6)
        click_in(s.env, s.dpy, s.main_window, *AI_BUTTON)
        consent = find_titled(s.dpy, CONSENT, 20)
        if consent is None:
            failures.append("the AI Assistant button asked for no licence agreement")
        else:
            time.sleep(1.0)
            active = active_window(s.dpy)
            if active is None or active.id != consent.id:
                failures.append("the active window is %r, not the licence agreement"
                                % (active.get_wm_name() if active is not None else None))
            assistant = find_titled(s.dpy, ASSISTANT, 1)
            order = stacking(s.dpy)
            if assistant is None:
                failures.append("no assistant window behind the licence agreement")
            elif assistant.id not in order or consent.id not in order:
                failures.append("the window manager lists the windows as %r" % order)
            elif order.index(consent.id) < order.index(assistant.id):
                failures.append("the licence agreement lies under the assistant window")
            # Escape (to the active question) declines: the question and the
            # assistant go.
            xdo(s.env, "key", "Escape")
            end = time.time() + 10
            while time.time() < end and find_titled(s.dpy, "AI Assistant", 0) is not None:
                time.sleep(0.2)
            if find_titled(s.dpy, "AI Assistant", 0) is not None:
                failures.append("declining the agreement left an assistant window or the question open")
        # Opening the assistant takes the editor's selection, which applies
        # the project's style templates to the editor: the program may ask
        # whether to save.
        end_session(s, failures)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
