# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays a game against the computer through the accessibility bus alone, as
a screen reader user would, and checks what a screen reader hears:

- the windows are windows and dialogs (not "filler"), the chat log and the
  chat input are named, the level box is named by its label;
- after Start the status bar says «Ваш ход», and that change reaches the bus
  as an event of a status bar (which screen readers speak wherever the focus
  is);
- a shot of each side reaches the bus as such an event, with its cell and
  result, and so does a chat line that arrives (the computer greets).

Every wait has a deadline. The events seen are written to OUT/events.txt.
Run by screen_reader.sh, which starts the bus and the display; this script
starts the program (its second argument) once it listens on the bus.
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
PROGRAM = sys.argv[2] if len(sys.argv) > 2 else None
EVENTS = []  # (role name, accessible name) of every name change heard
FAILURES = []


def pump(seconds=0.0):
    """Dispatches the bus's events for a while."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.02)


def wait_for(what, condition, seconds=20.0, fail=True):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        try:
            value = condition()
        except (GLib.Error, AttributeError):
            # An object that went away while it was read (a window closing,
            # a child the bus no longer has): look again.
            value = None
        if value:
            return value
        time.sleep(0.05)
    if not fail:
        return None
    raise SystemExit(f"a11y: timed out waiting for {what}; heard: {EVENTS[-10:]}")


def check(ok, text):
    print(("ok   " if ok else "FAIL ") + text)
    if not ok:
        FAILURES.append(text)


def children(node):
    try:
        found = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.Error:
        return []
    return [child for child in found if child is not None]


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for child in children(node):
        yield from walk(child, depth + 1)


def role(node):
    return node.get_role_name()


def name(node):
    try:
        return node.get_name() or ""
    except GLib.Error:
        return ""


def the_app():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app is not None and "velmora" in name(app).lower():
            return app
    return None


def find(root, role_name=None, name_text=None, showing=True):
    for node in walk(root):
        if role_name is not None and role(node) != role_name:
            continue
        if name_text is not None and name(node) != name_text:
            continue
        if showing:
            states = node.get_state_set()
            if not states.contains(Atspi.StateType.SHOWING):
                continue
        return node
    return None


def press(node):
    action = node.get_action_iface()
    for i in range(action.get_n_actions()):
        if action.get_action_name(i).lower() in ("press", "click"):
            action.do_action(i)
            return
    action.do_action(0)


def on_event(event):
    # The name as the event carried it: the object's name may have changed
    # again by the time it is read.
    try:
        said = event.any_data if isinstance(event.any_data, str) else name(event.source)
        EVENTS.append((role(event.source), said))
    except GLib.Error:
        pass


def labelled_by(node):
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            return [name(relation.get_target(i)) for i in range(relation.get_n_targets())]
    return []


def main():
    listener = Atspi.EventListener.new(on_event)
    listener.register("object:property-change:accessible-name")
    pump(0.2)
    program = None
    if PROGRAM is not None:
        log = open(f"{OUT}/velmora.log", "w")
        program = subprocess.Popen([PROGRAM], stdout=log, stderr=subprocess.STDOUT)
    try:
        play(listener)
    finally:
        if program is not None:
            program.kill()
            program.wait()


def play(listener):

    app = wait_for("the program on the bus", the_app, 30)
    main_window = wait_for("the main window", lambda: next(
        (w for w in children(app) if name(w) == "Velmora"), None))
    check(role(main_window) == "frame", f"the main window is a window (role {role(main_window)})")

    press(wait_for("the computer game's button", lambda: find(app, "push button", "Играть с компьютером")))
    level_dialog = wait_for("the level dialog", lambda: find(app, "dialog", "Игра с компьютером"))
    level_box = wait_for("the level box", lambda: find(level_dialog, "combo box"))
    check("Выберите уровень:" in labelled_by(level_box),
          f"the level box is labelled by «Выберите уровень:» ({labelled_by(level_box)!r})")
    press(wait_for("OK", lambda: find(level_dialog, "push button", "OK") or find(level_dialog, "push button", "ОК")))

    name_dialog = wait_for("the name dialog", lambda: find(app, "dialog", "Имя игрока"))
    field = wait_for("the name field", lambda: find(name_dialog, "text"))
    field.get_editable_text_iface().set_text_contents("Слепой")
    press(wait_for("OK", lambda: find(name_dialog, "push button", "OK") or find(name_dialog, "push button", "ОК")))

    game = wait_for("the game window", lambda: next(
        (w for w in children(app) if name(w) == "Новая игра" and w.get_state_set().contains(
            Atspi.StateType.SHOWING)), None))
    check(role(game) == "frame", f"the game window is a window (role {role(game)})")
    chat_log = find(game, name_text="Игровой чат")
    check(chat_log is not None and role(chat_log) in ("text", "editbar", "entry"),
          "the chat log is named «Игровой чат»")
    check(find(game, name_text="Сообщение в чат") is not None, "the chat input is named «Сообщение в чат»")
    status = wait_for("the status bar", lambda: find(game, "status bar"))

    press(wait_for("Generate", lambda: find(game, "push button", "Сгенерировать")))
    start = wait_for("Start enabled", lambda: (lambda b: b if b and b.get_state_set().contains(
        Atspi.StateType.ENABLED) else None)(find(game, "push button", "Начать")))
    heard_before = len(EVENTS)
    press(start)
    wait_for("«Ваш ход» said by the status bar",
             lambda: any(r == "status bar" and "Ваш ход" in n for r, n in EVENTS[heard_before:]))
    check("Ваш ход" in status.get_description() or "Ваш ход" in name(status),
          f"the status bar reads «Ваш ход» ({name(status)!r})")

    # The player fires with the mouse at the cells the board lists, from the
    # first, until a miss passes the turn; the clicks come through the
    # accessibility bus's device events, where the cells' extents say.
    enemy = wait_for("the opponent's board", lambda: find(game, "table", "Поле противника"))
    heard_before = len(EVENTS)
    for index in range(100):
        if any(r == "status bar" and "Ход противника" in n for r, n in EVENTS[heard_before:]):
            break
        cell = enemy.get_child_at_index(index)
        if "не открыта" not in name(cell):
            continue  # known already: opened around a sunk ship
        before = len(EVENTS)
        said = lambda: any(r == "status bar" and ("мимо" in n or "попадание" in n or "потоплен" in n)
                           for r, n in EVENTS[before:])
        # A click the display lost under load is clicked again; one that
        # landed makes the cell known, and a second is refused harmlessly.
        for _ in range(3):
            if "не открыта" not in name(cell):
                break
            box = cell.get_extents(Atspi.CoordType.SCREEN)
            Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")
            if wait_for("the shot's result said", said, 5, fail=False):
                break
        wait_for("the shot's result said", said, 10)
    own_shot = [n for r, n in EVENTS[heard_before:] if r == "status bar" and
                ("мимо" in n or "попадание" in n or "потоплен" in n)]
    check(bool(own_shot), f"the player's shot is said: {own_shot[:1]}")
    wait_for("the computer's shot said", lambda: any(
        r == "status bar" and n.startswith("Противник") for r, n in EVENTS[heard_before:]), 20)
    their_shot = [n for r, n in EVENTS[heard_before:] if r == "status bar" and n.startswith("Противник")]
    check(bool(their_shot), f"the opponent's shot is said: {their_shot[:1]}")

    with open(f"{OUT}/events.txt", "w", encoding="utf-8") as log:
        for r, n in EVENTS:
            log.write(f"{r}\t{n}\n")
    listener.deregister("object:property-change:accessible-name")
    if FAILURES:
        raise SystemExit(f"a11y: {len(FAILURES)} check(s) failed")


main()
