#!/usr/bin/python3
"""Whether the window answers while a receive runs, asked from outside through
the accessibility bus as a screen reader asks. First, the device table, empty
before any receive, must still name its columns. Then Recibir is pressed, then the
log's text is asked for every 50 ms; each answer must come within the limit.
The progress bar's value is read as a screen reader reads it (its value
interface) and must move; Cancelar then ends the receive within half a second,
and the log says that nothing changed.

    window_answers.py LIMIT_MS SECONDS
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

limit_ms = float(sys.argv[1])
seconds = float(sys.argv[2])
Role = Atspi.Role


def fail(text):
    print("window-answers: " + text)
    sys.exit(1)


def find(node, wanted, depth=0):
    """The first accessible below `node` for which wanted() holds; tables are
    not entered (their cells are not what is looked for)."""
    if node is None or depth > 12:
        return None
    if wanted(node):
        return node
    if node.get_role() == Role.TABLE:
        return None
    for i in range(node.get_child_count()):
        found = find(node.get_child_at_index(i), wanted, depth + 1)
        if found is not None:
            return found
    return None


def wait_for(what, get, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = get()
        if found is not None:
            return found
        time.sleep(0.1)
    fail("never found " + what)


def app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(i)
        if child is not None and child.get_name() == "qorv-config":
            return child
    return None


def named(role, name):
    return lambda a: a.get_role() == role and a.get_name() == name


def enabled(node):
    return node.get_state_set().contains(Atspi.StateType.ENABLED)


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


window = wait_for("the window on the accessibility bus", app)
log = wait_for("the log", lambda: find(window, named(Role.TEXT, "Registro")))
receive = wait_for("Recibir", lambda: find(window, named(Role.PUSH_BUTTON, "Recibir")))
wait_for("Recibir enabled (the router in routes mode)", lambda: receive if enabled(receive) else None)


def log_text():
    text = Atspi.Text.get_text(log, 0, -1)
    return text


def last_line():
    lines = [line for line in log_text().replace("\r", "").split("\n") if line.strip()]
    return lines[-1] if lines else ""


# Clients learn a column's name from a cell of that column; with no cell the
# empty table's children are its column headers.
devices = wait_for("the device table", lambda: find(window, named(Role.TABLE, "Dispositivos")))
column_roles = (Role.TABLE_COLUMN_HEADER, Role.COLUMN_HEADER)
columns = Atspi.Table.get_n_columns(devices)
heard = []
for i in range(devices.get_child_count()):
    header = devices.get_child_at_index(i)
    heard.append(header.get_name() if header is not None and header.get_role() in column_roles else None)
print("window-answers: the empty device table has %d rows, %d columns, and says its columns are %s"
      % (Atspi.Table.get_n_rows(devices), columns, heard))
wanted = ["VID & PID", "Dispositivo", "Nºserie", "Puertos", "Color", "Eliminar dispositivo"]
if Atspi.Table.get_n_rows(devices) != 0 or columns != len(wanted) or heard != wanted:
    fail("the empty device table does not name its columns")

before = log_text()
Atspi.Action.do_action(receive, 0)

bar = wait_for("the progress bar", lambda: find(window, lambda a: a.get_role() == Role.PROGRESS_BAR and showing(a)), 5)
first_value = Atspi.Value.get_current_value(bar)

slowest = 0.0
asked = 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    start = time.monotonic()
    log_text()
    took = (time.monotonic() - start) * 1000
    slowest = max(slowest, took)
    asked += 1
    time.sleep(0.05)
later_value = Atspi.Value.get_current_value(bar)
maximum = Atspi.Value.get_maximum_value(bar)
print("window-answers: asked %d times in %.0f s while the receive ran; the slowest answer took %.0f ms (limit %.0f ms)"
      % (asked, seconds, slowest, limit_ms))
print("window-answers: the bar's value went from %.0f to %.0f of %.0f" % (first_value, later_value, maximum))
if slowest > limit_ms:
    fail("the window did not answer in time")
if not later_value > first_value:
    fail("the bar's value did not move")

cancel = wait_for("Cancelar", lambda: find(window, named(Role.PUSH_BUTTON, "Cancelar: Recibiendo la configuración")))
pressed = time.monotonic()
Atspi.Action.do_action(cancel, 0)
said = "Recepción cancelada: no ha cambiado nada"
while time.monotonic() - pressed < 5 and (showing(bar) or last_line() != said):
    time.sleep(0.01)
ended_ms = (time.monotonic() - pressed) * 1000
print("window-answers: Cancelar ended the receive in %.0f ms; the log's last line: %s" % (ended_ms, last_line()))
if last_line() != said:
    fail("the log does not say the receive was cancelled")
if ended_ms > 500:
    fail("the receive took more than 500 ms to end")
print("window-answers: ok")
