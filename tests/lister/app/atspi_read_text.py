#!/usr/bin/python3
"""Reads, over AT-SPI, the text of the object named NAME in the application APP:

    atspi_read_text.py APP NAME

Prints one JSON object: the role, the character count, the caret offset and the whole text, as
a screen reader would get them. Exits 1 when the application or the object is not found.
"""
import json
import sys
import time

import pyatspi


def find(node, name, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.name == name and "Text" in pyatspi.listInterfaces(node):
            return node
        for child in node:
            found = find(child, name, depth + 1)
            if found is not None:
                return found
    except Exception:  # an object that went away while it was read
        return None
    return None


def main():
    app_name, name = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == app_name:
                found = find(app, name)
                if found is not None:
                    text = found.queryText()
                    print(json.dumps({"role": found.getRoleName(),
                                      "count": text.characterCount,
                                      "caret": text.caretOffset,
                                      "text": text.getText(0, -1)}, ensure_ascii=False))
                    return 0
        time.sleep(0.2)
    print(f"no object named {name!r} with a text interface in {app_name!r}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
