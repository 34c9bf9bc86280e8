#!/usr/bin/env python3
"""Writes small synthetic Python projects with a runnable test suite for bench/eval_tests.py.

Each project is a git repository (one commit on branch `main`) with a src/ package and a pytest
suite that reaches the package through chains: test helpers, fixtures in conftest.py (one of
them autouse), a click-like command group (`@group()` then `@cli.command()`, the decorators'
types shown by return annotations), subclass overrides reached through the base class,
functions stored in tables and registered by a decorator, with-statements, typing.cast,
attributes shown by class annotations and a property's return annotation, nested functions,
setup_method and a unittest.TestCase with setUp. Some tests must not be selected for most
changes: one only imports a module, one calls a same-named method of an unrelated class.

Usage: bench/make_suite_repos.py DIR [--names tasks,media]
       then bench/eval_tests.py DIR/tasks:src/tasks:src DIR/media:src/mediakit:src
"""
import os
import textwrap

from make_eval_repos import new_repo, projects

FILES = {
    "pyproject.toml": """
        [tool.pytest.ini_options]
        testpaths = ["tests"]
        """,
    "src/{p}/__init__.py": """
        from .core import {Queue}, make_{queue}
        """,
    "src/{p}/core.py": """
        class {Job}:
            def __init__(self, name):
                self.name = name

            def run(self):
                return self.name.upper()

            def cost(self):
                return 1


        class {Slow}({Job}):
            def run(self):
                return self.name.lower()

            def cost(self):
                return 5


        class {Queue}:
            def __init__(self):
                self.jobs = []

            def push(self, job: {Job}) -> "{Queue}":
                self.jobs.append(job)
                return self

            def drain(self):
                return [job.run() for job in self.jobs]

            def total(self):
                return sum(job.cost() for job in self.jobs)

            def __enter__(self) -> "{Queue}":
                return self

            def __exit__(self, *exc):
                self.jobs.clear()


        def make_{queue}() -> {Queue}:
            return {Queue}()
        """,
    "src/{p}/commands.py": """
        import typing


        class Command:
            def __init__(self, func):
                self.func = func

            def invoke(self, args):
                return self.func(*args)


        class Group(Command):
            def __init__(self, func):
                super().__init__(func)
                self.commands = {{}}

            def command(self) -> typing.Callable[[typing.Callable], Command]:
                def decorator(func):
                    made = Command(func)
                    self.commands[func.__name__] = made
                    return made

                return decorator

            def invoke(self, args):
                name, *rest = args
                self.func()
                return self.commands[name].invoke(rest)


        def group() -> typing.Callable[[typing.Callable], Group]:
            def decorator(func):
                return Group(func)

            return decorator
        """,
    "src/{p}/cli.py": """
        from .commands import group
        from .core import {Job}, {Slow}, make_{queue}


        @group()
        def cli():
            \"\"\"The command group.\"\"\"
            return None


        @cli.command()
        def add(name):
            queue = make_{queue}()
            queue.push({Job}(name))
            return queue.drain()


        @cli.command()
        def slow(name):
            queue = make_{queue}()
            queue.push({Slow}(name))
            return queue.total()


        def main(argv):
            return cli.invoke(argv)
        """,
    "src/{p}/registry.py": """
        def encode_upper(text):
            return text.upper()


        def encode_lower(text):
            return text.lower()


        ENCODERS = {{"upper": encode_upper, "lower": encode_lower}}
        HANDLERS = []


        def encode(kind, text):
            return ENCODERS[kind](text)


        def handler(func):
            HANDLERS.append(func)
            return func


        @handler
        def on_event(event):
            return "seen " + event


        def dispatch(event):
            return [call(event) for call in HANDLERS]
        """,
    "src/{p}/service.py": """
        import typing

        from .core import {Job}, {Queue}


        class Settings:
            def __init__(self, retries=2):
                self.retries = retries

            def limit(self):
                return self.retries * 10


        class Service:
            queue: {Queue}

            def __init__(self):
                self.queue = {Queue}()
                self._settings = Settings()

            @property
            def settings(self) -> Settings:
                return self._settings

            def submit(self, name):
                self.queue.push({Job}(name))
                return self.settings.limit()

            def run_all(self):
                with {Queue}() as batch:
                    for job in self.queue.jobs:
                        batch.push(job)
                    return batch.drain()


        def from_config(raw: object) -> int:
            service = typing.cast(Service, raw)
            return service.settings.limit()


        def costs(jobs):
            def visit(job: {Job}):
                return job.cost()

            return [visit(job) for job in jobs]
        """,
    "src/{p}/audit.py": """
        RECORDS = []


        def record(what):
            RECORDS.append(what)


        def flush():
            done = len(RECORDS)
            RECORDS.clear()
            return done
        """,
    "src/{p}/report.py": """
        class Report:
            def run(self):
                return "report"
        """,
    "tests/__init__.py": "",
    "tests/conftest.py": """
        import pytest

        from {p} import make_{queue}
        from {p}.audit import flush


        @pytest.fixture(autouse=True)
        def audited():
            yield
            flush()


        @pytest.fixture
        def queue():
            return make_{queue}()
        """,
    "tests/helpers.py": """
        from {p}.core import {Job}


        def fill(queue, names):
            for name in names:
                queue.push({Job}(name))
            return queue
        """,
    "tests/test_core.py": """
        from {p}.core import {Slow}
        from tests.helpers import fill


        def test_drain(queue):
            assert fill(queue, ["a"]).drain() == ["A"]


        def test_total(queue):
            assert fill(queue, ["a", "b"]).total() == 2


        class TestSlow:
            def setup_method(self):
                self.job = {Slow}("X")

            def test_run(self):
                assert self.job.run() == "x"
        """,
    "tests/test_cli.py": """
        from {p}.cli import main


        def test_add():
            assert main(["add", "b"]) == ["B"]


        def test_slow():
            assert main(["slow", "b"]) == 5
        """,
    "tests/test_registry.py": """
        from {p} import registry


        def test_encode():
            assert registry.encode("lower", "A") == "a"


        def test_dispatch():
            assert registry.dispatch("go") == ["seen go"]
        """,
    "tests/test_service.py": """
        import unittest

        from {p}.audit import record
        from {p}.service import Service, costs, from_config
        from {p}.core import {Job}


        class ServiceTest(unittest.TestCase):
            def setUp(self):
                self.service = Service()
                record("setup")

            def test_submit(self):
                self.assertEqual(self.service.submit("a"), 20)

            def test_run_all(self):
                self.service.submit("a")
                self.assertEqual(self.service.run_all(), ["A"])


        def test_from_config():
            assert from_config(Service()) == 20


        def test_costs():
            assert costs([{Job}("a")]) == [1]
        """,
    "tests/test_other.py": """
        from {p}.report import Report


        def test_import_only():
            import {p}.service

            assert {p}.service.Service


        def test_report():
            assert Report().run() == "report"
        """,
}

NAMES = {
    "tasks": dict(p="tasks", Queue="Queue", queue="queue", Job="Job", Slow="SlowJob"),
    "media": dict(p="mediakit", Queue="Playlist", queue="playlist", Job="Track",
                  Slow="LiveTrack"),
}


def write(repo, names):
    for template, body in FILES.items():
        path = os.path.join(repo, template.format(**names))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(textwrap.dedent(body).lstrip().format(**names))


def main():
    for name, repo in projects(__doc__.splitlines()[0], NAMES):
        new_repo(repo, "main", lambda: write(repo, NAMES[name]),
                 "a small project with a test suite")
        print(os.path.abspath(repo))


if __name__ == "__main__":
    main()
