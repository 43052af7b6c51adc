"""The real program on an X server of its own: the ribbon's Generate command
(key tips Alt, H, G) opens the generate window over the sample project, its
Generate button runs the one enabled build (the code build), the generated
file exists, and the result summary at the bottom of the log looks as its
golden; Close, a close request and Return on the question whether to save
the generation's change to the project then end the program with 0.

usage: check_program_generate.py XQV10 PROJECT MAIN_XVFB_FOLDER
"""
import os
import sqlite3
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image

sys.path.insert(0, sys.argv[3])
from check_program_migration import find_question, press_return  # noqa: E402
from check_program_window import (close_request, copy_project, end_by_close_request, find_window, grab,  # noqa: E402
                                  program_env, report, start_xvfb)

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden", "generate-summary.png")
# The bottom of the window: the summary of the log and the footer.
SUMMARY_HEIGHT = 150


def xdo(env, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True)


def click(env, dpy, window, x, y):
    """Clicks at (x, y) of the window."""
    pos = window.translate_coords(dpy.screen().root, 0, 0)
    xdo(env, "mousemove", "--sync", -pos.x + x, -pos.y + y)
    xdo(env, "click", "1")


def summary_matches(image, failures):
    """Per channel within 24, at most 0.5 % of the pixels differing;
    XQV_UPDATE_GOLDEN=1 writes the golden instead."""
    crop = image.crop((0, image.height - SUMMARY_HEIGHT, image.width, image.height))
    if os.environ.get("XQV_UPDATE_GOLDEN") == "1":
        crop.save(GOLDEN)
        return
    actual = numpy.array(crop.convert("RGB"), dtype=numpy.int16)
    expected = numpy.array(Image.open(GOLDEN).convert("RGB"), dtype=numpy.int16)
    out = os.path.join(tempfile.gettempdir(), "generate-summary.actual.png")
    if actual.shape != expected.shape:
        crop.save(out)
        failures.append("summary picture %s, golden %s (actual in %s)" % (actual.shape, expected.shape, out))
        return
    differing = (numpy.abs(actual - expected) > 24).any(axis=2).mean()
    if differing > 0.005:
        crop.save(out)
        failures.append("summary differs from the golden in %.2f %% of the pixels (actual in %s)"
                        % (differing * 100, out))


def main():
    program, project = sys.argv[1], sys.argv[2]
    failures = []
    server, name = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            env = program_env(name, home)
            project = copy_project(project, home)
            with sqlite3.connect(project) as db:
                db.execute("UPDATE builds SET enabled = CASE WHEN kind = 'code' THEN -1 ELSE 0 END")
                output = db.execute("SELECT output FROM builds WHERE kind = 'code'").fetchone()[0]
            db.close()
            generated = os.path.join(home, output)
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
            xdo(env, "windowfocus", "--sync", main_window.id)
            for key in ("alt", "h", "g"):
                xdo(env, "key", "--clearmodifiers", key)
                time.sleep(0.4)
            window = find_window(dpy, "Generate documentation", 20)
            if window is None:
                failures.append("the Generate command opened no generate window")
                end_by_close_request(run, dpy, main_window, failures)
                return report(failures)
            time.sleep(1.0)
            geometry = window.get_geometry()
            # The footer's buttons: Generate, then Close at the right edge.
            click(env, dpy, window, geometry.width - 8 - 115 - 6 - 57, geometry.height - 24)
            end = time.time() + 60
            while time.time() < end and not os.path.exists(generated):
                time.sleep(0.3)
            time.sleep(1.5)
            if not os.path.exists(generated):
                failures.append("no generated file " + generated)
            image = grab(window)
            summary_matches(image, failures)
            if failures:  # the picture to look into, kept only then
                image.save(os.path.join(tempfile.gettempdir(), "generate-window.png"))
            # Close, then the program's own end.
            click(env, dpy, window, geometry.width - 8 - 57, geometry.height - 24)
            time.sleep(1.0)
            if find_window(dpy, "Generate documentation", 1) is not None:
                failures.append("Close left the generate window open")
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
        server.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
