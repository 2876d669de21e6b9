#!/usr/bin/env python3
"""Prints the accessible tree of one program as the desktop's assistive technologies see it,
over AT-SPI: one JSON list of {"role", "name"} for the nodes that have a role worth naming
(controls, headings, landmarks), found below the application whose process id is given.

Usage: atspi_tree.py PID [PID…]   (the program and its web process)
"""
import json
import sys

import pyatspi

NAMED_ROLES = {
    "push button",
    "toggle button",
    "combo box",
    "entry",
    "password text",
    "text",
    "check box",
    "radio button",
    "link",
    "heading",
    "landmark",
    "list box",
    "scroll pane",
    "section",
}
LIMIT = 20000


def walk(node, found, seen):
    stack = [node]
    while stack and len(seen) < LIMIT:
        current = stack.pop()
        if current is None:
            continue
        key = hash(current)
        if key in seen:
            continue
        seen.add(key)
        try:
            role = current.getRoleName()
            name = current.name or ""
            states = current.getState()
            showing = states.contains(pyatspi.STATE_SHOWING)
            children = [current.getChildAtIndex(i) for i in range(current.childCount)]
        except Exception:  # gone meanwhile, or a node that cannot answer
            continue
        if role in NAMED_ROLES and showing:
            found.append({"role": role, "name": name})
        stack.extend(reversed(children))


def main():
    pids = {int(arg) for arg in sys.argv[1:]}
    desktop = pyatspi.Registry.getDesktop(0)
    found, seen = [], set()
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is None or app.get_process_id() not in pids:
                continue
        except Exception:
            continue
        walk(app, found, seen)
    json.dump(found, sys.stdout)


if __name__ == "__main__":
    main()
