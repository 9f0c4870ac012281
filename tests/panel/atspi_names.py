# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the panel of the running program through AT-SPI and checks what a screen reader gets:
the names and roles of its controls, and a name on every control that takes the focus."""

import sys
import time

import pyatspi

# Name and role of the controls that must be listed.
EXPECTED = [
    ("Programm beenden", "push button"),
    ("Einstellungen speichern", "push button"),
    ("Übersicht / beearbeiten", "push button"),
    ("Info", "push button"),
    ("Load", "push button"),
    ("Run", "push button"),
    ("Effekte", "check box"),
    ("Datum", "check box"),
    ("Endlos", "check box"),
    ("Video-Ton", "check box"),
    ("Musik", "check box"),
    ("Diashow auf 2. Schirm starten", "check box"),
    ("alle", "radio button"),
    ("jpg", "radio button"),
    ("mpg", "radio button"),
    ("1", "radio button"),
    ("4", "radio button"),
    ("Ordner", "list"),
    ("Bilder", "list"),
    ("Pausenzeit", "text"),
    ("Pausenzeit", "scroll bar"),
]


def program():
    """The program's application object on the bus, waited for up to 30 s."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "Fotoreel" and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)


def main():
    app = program()
    if app is None:
        print("the program is not listed on the accessibility bus", file=sys.stderr)
        return 1
    # The panel's controls come once the window is shown.
    deadline = time.monotonic() + 20
    while True:
        seen = [(n.name, n.getRoleName(), n.getState()) for n in nodes(app)]
        pairs = {(name, role) for name, role, _ in seen}
        missing = [pair for pair in EXPECTED if pair not in pairs]
        if not missing or time.monotonic() > deadline:
            break
        time.sleep(0.3)
    unnamed = [role for name, role, state in seen
               if state.contains(pyatspi.STATE_FOCUSABLE) and state.contains(pyatspi.STATE_SHOWING)
               and not name]
    for name, role, _ in seen:
        print(f"{role}: {name}")
    if missing:
        print(f"missing: {missing}", file=sys.stderr)
    if unnamed:
        print(f"focusable controls without a name: {unnamed}", file=sys.stderr)
    return 1 if missing or unnamed else 0


sys.exit(main())
