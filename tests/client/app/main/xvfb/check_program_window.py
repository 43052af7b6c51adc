"""The real program on an X server of its own: started with a project it
shows the main window titled after the project with its topics in the
table of contents, a window manager's close request ends it with exit code
0, the window's pixels match a golden (the parts that other panels and pages
fill, and the ribbon's commands, whose enabling follows the actions, are
masked; the version shows only in the title, which is compared as text),
and the dock layout, the toolbars and the
window placement are written where configparser reads them.

usage: check_program_window.py XQV10 PROJECT
"""
import configparser
import contextlib
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image
from Xlib import X, display, protocol

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden", "program-window.png")
# The font files the tests render with, whatever the machine has installed.
FONTS_CONF = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                           "support", "fonts.conf"))
# (left, top, right, bottom) in the window at its design size 1156x861: the
# ribbon's groups, the table of contents' content and the page host.
MASKS = ((0, 50, 1156, 146), (0, 167, 237, 832), (237, 146, 1118, 832))


def start_xvfb():
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                              pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    return server, ":" + number.decode().strip()


def start_window_manager(name, home):
    """Openbox on the display, for checks of what a window manager decides
    (stacking, the active window); None when it is not installed."""
    if shutil.which("openbox") is None:
        return None
    env = dict(os.environ, DISPLAY=name, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dpy = display.Display(name)
    check = dpy.intern_atom("_NET_SUPPORTING_WM_CHECK")
    end = time.time() + 15
    while time.time() < end and dpy.screen().root.get_full_property(check, X.AnyPropertyType) is None:
        time.sleep(0.1)
    dpy.close()
    return wm


class Session:
    """The program on a desktop of its own: env, home, project, run (the
    process), dpy and main_window (None when the program showed none)."""


@contextlib.contextmanager
def program_session(program, project, window_manager=True, prepare=None):
    """Xvfb (with openbox when asked for), a home of the program's own with a
    copy of the project, prepare(session) to change them before the start,
    the program started and its main window found; the servers end after."""
    server, name = start_xvfb()
    wm = None
    try:
        with tempfile.TemporaryDirectory() as home:
            if window_manager:
                wm = start_window_manager(name, home)
            s = Session()
            s.home, s.env, s.project = home, program_env(name, home), copy_project(project, home)
            s.window_manager = wm is not None
            if prepare is not None:
                prepare(s)
            s.run = subprocess.Popen([program, s.project], env=s.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
            s.dpy = display.Display(name)
            s.main_window = find_window(s.dpy, os.path.basename(s.project) + " - Scrivane", 60)
            if s.main_window is None:
                s.run.kill()
                print(s.run.communicate()[0].decode(errors="replace"))
            else:
                time.sleep(1.5)
            try:
                yield s
            finally:
                if s.run.poll() is None:
                    s.run.kill()
                    s.run.communicate()
    finally:
        if wm is not None:
            wm.terminate()
        server.terminate()


def end_session(session, failures):
    """A close request to the main window, Return on a question whether to
    save, and the program must end with 0."""
    from check_program_migration import find_question, press_return
    close_request(session.dpy, session.main_window)
    question = find_question(session.dpy, os.path.basename(session.project), 10)
    if question is not None:
        press_return(session.dpy, question)
    try:
        output = session.run.communicate(timeout=30)[0].decode(errors="replace")
        if session.run.returncode != 0:
            failures.append("exit code %s: %s" % (session.run.returncode, output))
    except subprocess.TimeoutExpired:
        failures.append("the close request did not end the program")


def client_of(dpy, window):
    """The application's own window (the one with WM_STATE) at or below a
    window manager's frame."""
    state = dpy.intern_atom("WM_STATE")
    if window.get_full_property(state, X.AnyPropertyType) is not None:
        return window
    for child in walk(window):
        try:
            if child.get_full_property(state, X.AnyPropertyType) is not None:
                return child
        except Exception:
            pass
    return window


def active_window(dpy):
    """The window the window manager has made active, or None."""
    value = dpy.screen().root.get_full_property(dpy.intern_atom("_NET_ACTIVE_WINDOW"), X.AnyPropertyType)
    if value is None or not value.value or not value.value[0]:
        return None
    return dpy.create_resource_object("window", value.value[0])


def stacking(dpy):
    """The managed windows' ids from the bottom to the top."""
    value = dpy.screen().root.get_full_property(dpy.intern_atom("_NET_CLIENT_LIST_STACKING"), X.AnyPropertyType)
    return list(value.value) if value is not None else []


def find_window(dpy, title, timeout):
    end = time.time() + timeout
    while time.time() < end:
        for w in walk(dpy.screen().root):
            try:
                if w.get_wm_name() == title and w.get_attributes().map_state == X.IsViewable:
                    return w
            except Exception:
                pass
        time.sleep(0.2)
    return None


def find_titled(dpy, prefix, timeout):
    """The viewable window whose title starts with prefix (a window's title
    may carry the program's name after it), or None."""
    net_name, utf8 = dpy.intern_atom("_NET_WM_NAME"), dpy.intern_atom("UTF8_STRING")
    end = time.time() + timeout
    while True:
        for w in walk(dpy.screen().root):
            try:
                # The UTF-8 title: WM_NAME cannot hold every character.
                value = w.get_full_property(net_name, utf8)
                title = value.value.decode("utf-8", "replace") if value is not None else w.get_wm_name()
                if title and title.startswith(prefix) and w.get_attributes().map_state == X.IsViewable:
                    return w
            except Exception:
                pass
        if time.time() >= end:
            return None
        time.sleep(0.2)


def xdo(env, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True)


def click_in(env, dpy, window, x, y):
    """A real click at (x, y) of the window."""
    pos = window.translate_coords(dpy.screen().root, 0, 0)
    xdo(env, "mousemove", "--sync", -pos.x + x, -pos.y + y)
    xdo(env, "click", "1")


def walk(window):
    try:
        children = window.query_tree().children
    except Exception:
        return
    for child in children:
        yield child
        yield from walk(child)


def grab(window):
    geometry = window.get_geometry()
    image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    return Image.frombytes("RGB", (geometry.width, geometry.height), image.data, "raw", "BGRX")


def masked(image):
    pixels = numpy.array(image.convert("RGB"), dtype=numpy.int16)
    for left, top, right, bottom in MASKS:
        pixels[top:bottom, left:right] = 0
    return pixels


def matches_golden(image, failures):
    """Per channel within 24, at most 0.3 % of the pixels differing;
    XQV_UPDATE_GOLDEN=1 writes the golden instead."""
    if os.environ.get("XQV_UPDATE_GOLDEN") == "1":
        Image.fromarray(masked(image).astype(numpy.uint8)).save(GOLDEN)
        return
    actual = masked(image)
    expected = numpy.array(Image.open(GOLDEN).convert("RGB"), dtype=numpy.int16)
    out = os.path.join(tempfile.gettempdir(), "program-window.actual.png")
    if actual.shape != expected.shape:
        image.save(out)
        failures.append("window picture %s, golden %s (actual in %s)" % (actual.shape, expected.shape, out))
        return
    differing = (numpy.abs(actual - expected) > 24).any(axis=2).mean()
    if differing > 0.003:
        image.save(out)
        failures.append("window picture differs from the golden in %.2f %% of the pixels (actual in %s)"
                        % (differing * 100, out))


def close_request(dpy, window):
    wm_protocols = dpy.intern_atom("WM_PROTOCOLS")
    wm_delete = dpy.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                         data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    dpy.flush()


def program_env(name, home):
    """The program's environment on the test's display, with a home of its own
    and the tests' own font files."""
    env = dict(os.environ, DISPLAY=name, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), FONTCONFIG_FILE=FONTS_CONF)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    if not env.get("XDG_RUNTIME_DIR"):
        # Without a session's runtime folder Qt makes one in the temporary
        # folder, which would outlive the test.
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = runtime
    return env


def copy_project(project, home):
    target = os.path.join(home, os.path.basename(project))
    shutil.copyfile(project, target)
    return target


def end_by_close_request(run, dpy, window, failures, label="the program"):
    """A window manager's close request must end the program with 0."""
    close_request(dpy, window)
    try:
        output = run.communicate(timeout=30)[0].decode(errors="replace")
    except subprocess.TimeoutExpired:
        run.kill()
        output = run.communicate()[0].decode(errors="replace")
        failures.append(label + ": the close request did not end the program")
        return
    if run.returncode != 0:
        failures.append("%s: exit code %s: %s" % (label, run.returncode, output))


def report(failures):
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


def dark_rows(window, x0, x1, y0, y1):
    """How many pixel rows of the area hold dark (text) pixels."""
    image = window.get_image(x0, y0, x1 - x0, y1 - y0, X.ZPixmap, 0xffffffff)
    data, stride = image.data, (x1 - x0) * 4
    rows = 0
    for y in range(y1 - y0):
        line = data[y * stride:(y + 1) * stride]
        if any(line[i] < 90 and line[i + 1] < 90 and line[i + 2] < 90 for i in range(0, len(line), 4)):
            rows += 1
    return rows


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
            run = subprocess.Popen([program, project], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            dpy = display.Display(name)
            window = find_window(dpy, os.path.basename(project) + " - Scrivane", 60)
            if window is None:
                run.kill()
                print(run.communicate()[0].decode(errors="replace"))
                print("FAIL: no window titled after the project")
                return 1
            geometry = window.get_geometry()
            if geometry.width < 800 or geometry.height < 500:
                failures.append("window too small: %dx%d" % (geometry.width, geometry.height))
            time.sleep(1.5)
            # The table of contents (left, below the ribbon) shows the
            # project's topics: lines of text where an empty panel has none.
            rows = dark_rows(window, 10, 220, 190, geometry.height - 80)
            if rows < 20:
                failures.append("the table of contents shows no topics (%d rows of text pixels)" % rows)
            matches_golden(grab(window), failures)
            end_by_close_request(run, dpy, window, failures)
            found = {os.path.basename(p): p for p in glob.glob(os.path.join(home, "**", "*.ini"), recursive=True)}
            for ini, group in (("Docking.ini", "Docking"), ("Bars.ini", None)):
                if ini not in found:
                    failures.append(ini + " not written")
                    continue
                parser = configparser.ConfigParser(interpolation=None)
                parser.read(found[ini], encoding="utf-8")
                if group and not parser.has_option(group, "Layout"):
                    failures.append(ini + " has no layout")
            placements = [p for p in found.values() if "Forms" in open(p, encoding="utf-8", errors="replace").read()]
            if not placements:
                failures.append("no window placement written")
    finally:
        server.terminate()
        server.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
