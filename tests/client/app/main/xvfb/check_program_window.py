"""The real program on an X server of its own: started with a project it
shows the main window titled after the project with its topics in the
table of contents, a window manager's close
request ends it with exit code 0, and the dock layout, the toolbars and the
window placement are written where configparser reads them.

usage: check_program_window.py XQV10 PROJECT
"""
import configparser
import glob
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol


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


def walk(window):
    try:
        children = window.query_tree().children
    except Exception:
        return
    for child in children:
        yield child
        yield from walk(child)


def close_request(dpy, window):
    wm_protocols = dpy.intern_atom("WM_PROTOCOLS")
    wm_delete = dpy.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                         data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    dpy.flush()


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
            env = dict(os.environ, DISPLAY=name, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_DATA_HOME=os.path.join(home, "data"))
            env.pop("QT_QPA_PLATFORM", None)
            env.pop("WAYLAND_DISPLAY", None)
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
            time.sleep(1)
            # The table of contents (left, below the ribbon) shows the
            # project's topics: lines of text where an empty panel has none.
            rows = dark_rows(window, 10, 220, 190, geometry.height - 80)
            if rows < 20:
                failures.append("the table of contents shows no topics (%d rows of text pixels)" % rows)
            close_request(dpy, window)
            try:
                output = run.communicate(timeout=30)[0].decode(errors="replace")
            except subprocess.TimeoutExpired:
                run.kill()
                output = run.communicate()[0].decode(errors="replace")
                failures.append("the close request did not end the program")
            if run.returncode != 0:
                failures.append("exit code %s: %s" % (run.returncode, output))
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
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
