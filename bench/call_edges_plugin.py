"""pytest plugin for bench/eval_tests.py: records every direct call from one function of the
project to another (the calling frame and the called frame both below CALL_EDGES_ROOT) while
the suite runs, and writes them as JSON to CALL_EDGES_OUT when the session ends.

Calls that pass through code outside the project (a callback run by the standard library, a
test run by pytest) are left out, so the graph holds only calls the project's code makes itself.
"""
import json
import os
import sys
import threading

_ROOT = os.environ.get("CALL_EDGES_ROOT", "")
_OUT = os.environ.get("CALL_EDGES_OUT", "")
_edges = set()
_keys = {}


def _key(code):
    """(path below the root, qualified name, first line) of a code object, or None outside."""
    key = _keys.get(code, 0)
    if key == 0:
        name = code.co_filename
        key = None
        if _ROOT and name.startswith(_ROOT):
            qualified = getattr(code, "co_qualname", code.co_name).replace(".<locals>", "")
            key = (os.path.relpath(name, _ROOT), qualified, code.co_firstlineno)
        _keys[code] = key
    return key


def _profile(frame, event, arg):
    if event != "call" or frame.f_back is None:
        return
    callee = _key(frame.f_code)
    if callee is None:
        return
    caller = _key(frame.f_back.f_code)
    if caller is not None:
        _edges.add((caller, callee))


def pytest_sessionstart(session):
    sys.setprofile(_profile)
    threading.setprofile(_profile)


def pytest_sessionfinish(session):
    sys.setprofile(None)
    threading.setprofile(None)
    if _OUT:
        with open(_OUT, "w") as out:
            json.dump(sorted(_edges), out)
