#!/usr/bin/env python3
"""Writes small synthetic Python projects for bench/eval_callers.py.

Each project is a git repository with a src/ package whose __init__.py files re-export names
(plain, aliased, star and chained re-exports), a class hierarchy (self, super() and inherited
calls), instances held in locals, attributes, annotated parameters and return types, pytest
fixtures in conftest.py files at two levels, same-named methods of unrelated classes and
shadowed names. Branch `base` holds the first revision, branch `head` a commit that edits the
bodies of the functions and methods the calls reach.

Usage: bench/make_eval_repos.py DIR [--names shop,graph]
       then bench/eval_callers.py DIR/shop:base..head DIR/graph:base..head
"""
import argparse
import os
import re
import subprocess
import textwrap

FILES = {
    "src/{p}/__init__.py": """
        from .core import {Engine}, make_{engine}
        from .models import *
        from . import helpers as helpers
        from .sub import {Store} as {Store}
        """,
    "src/{p}/core.py": """
        from .models import {Item}


        class {Base}:
            def start(self):
                return self.setup()

            def setup(self):
                return {V}

            def stop(self):
                return 0


        class {Engine}({Base}):
            def __init__(self, size=1):
                self.size = size
                self.items = []

            def setup(self):
                value = super().setup()
                return value + self.size

            def add(self, item: {Item}) -> "{Engine}":
                self.items.append(item)
                item.touch()
                return self

            def run(self):
                self.start()
                return [item.price() for item in self.items]


        class {Turbo}({Engine}):
            def boost(self):
                self.add({Item}("x"))
                return self.start()


        def make_{engine}(size=2) -> {Engine}:
            return {Engine}(size)
        """,
    "src/{p}/models.py": """
        __all__ = ["{Item}"]


        class {Item}:
            def __init__(self, name):
                self.name = name

            def touch(self):
                return self.name

            def price(self):
                return len(self.name) * {V}


        class Other:
            def touch(self):
                return None

            def price(self):
                return 0
        """,
    "src/{p}/sub/__init__.py": """
        from .store import {Store}
        """,
    "src/{p}/sub/store.py": """
        from {p}.core import {Engine}
        from {p}.models import {Item}


        class {Store}:
            def __init__(self, engine: {Engine} | None = None):
                self.engine = engine or {Engine}()
                self.cache = {{}}

            def put(self, name):
                item = {Item}(name)
                self.engine.add(item)
                self.cache[name] = item
                return item

            def total(self):
                return sum(self.engine.run())
        """,
    "src/{p}/helpers.py": """
        from {p} import {Engine}, {Item}


        def fill(engine: "{Engine}", names):
            for name in names:
                engine.add({Item}(name))
            return engine


        def build():
            engine = {Engine}(3)
            engine.start()
            fill(engine, ["a", "b"])
            return engine.run()


        def shadowed():
            {Engine} = dict
            other = {Engine}()
            return other


        def unrelated(thing):
            thing.start()
            thing.touch()
            return thing.price()
        """,
    "src/{p}/cli.py": """
        import {p}
        from {p}.sub import {Store}
        from {p}.core import {Turbo}


        class App:
            def __init__(self):
                self.store = {Store}()
                self.turbo = {Turbo}()

            def main(self):
                self.store.put("a")
                self.turbo.boost()
                engine = {p}.make_{engine}()
                engine.stop()
                return self.store.total()


        def entry():
            app = App()
            return app.main()
        """,
    "tests/conftest.py": """
        import pytest

        from {p} import {Engine}
        from {p}.sub import {Store}


        @pytest.fixture
        def engine():
            engine = {Engine}(4)
            yield engine


        @pytest.fixture()
        def store(engine) -> {Store}:
            return {Store}(engine)
        """,
    "tests/unit/conftest.py": """
        import pytest

        from {p}.core import {Turbo}


        @pytest.fixture
        def turbo():
            return {Turbo}()
        """,
    "tests/unit/test_engine.py": """
        from {p} import {Engine}, {Item}, make_{engine}
        from {p}.helpers import fill


        def test_start(engine):
            assert engine.start()


        def test_add(engine):
            engine.add({Item}("x"))
            assert engine.run()


        def test_make():
            engine = make_{engine}()
            engine.add({Item}("y"))
            assert engine.run() == [1]


        def test_fill():
            engine = fill({Engine}(), ["q"])
            assert engine.run()


        def test_turbo(turbo):
            assert turbo.boost()


        class TestEngine:
            def setup_method(self):
                self.engine = {Engine}()

            def test_setup(self):
                assert self.engine.setup()
        """,
    "tests/test_store.py": """
        from {p}.sub.store import {Store}
        from {p}.models import {Item}


        def test_put(store):
            item = store.put("a")
            assert item.price()


        def test_total(store: {Store}):
            store.put("b")
            assert store.total()


        def test_item():
            item = {Item}("z")
            assert item.touch() == "z"
        """,
}

NAMES = {
    "shop": dict(p="shop", Engine="Cart", engine="cart", Base="Basket", Turbo="ExpressCart",
                 Item="Product", Store="Warehouse"),
    "graph": dict(p="graphkit", Engine="Graph", engine="graph", Base="Structure",
                  Turbo="DirectedGraph", Item="Node", Store="Registry"),
}


def write(repo, names, version):
    for template, body in FILES.items():
        values = dict(names, V=version)
        path = os.path.join(repo, template.format(**values))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        text = textwrap.dedent(body).lstrip().format(**values)
        if version > 1:
            # The head changes the body of every function and method.
            text = re.sub(r"^( *)((?:async )?def .*:)$",
                          lambda m: "%s%s\n%s    _revision = %d" % (m.group(1), m.group(2),
                                                                   m.group(1), version),
                          text, flags=re.M)
        with open(path, "w") as out:
            out.write(text)


def git(repo, *args):
    subprocess.run(["git", *args], cwd=repo, check=True, stdout=subprocess.DEVNULL)


def new_repo(repo, branch, fill, message):
    """A repository at `repo` with one commit on `branch` of the files `fill()` writes."""
    os.makedirs(repo, exist_ok=True)
    git(repo, "init", "-q", "-b", branch)
    git(repo, "config", "user.email", "bench@example.invalid")
    git(repo, "config", "user.name", "bench")
    fill()
    git(repo, "add", "-A")
    git(repo, "commit", "-q", "-m", message)


def projects(description, names):
    """(name, repository folder) of each project the command line asks for, among `names`."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("dir")
    parser.add_argument("--names", default=",".join(names))
    args = parser.parse_args()
    for name in args.names.split(","):
        if name not in names:
            parser.error("unknown project %r (known: %s)" % (name, ", ".join(names)))
        yield name, os.path.join(args.dir, name)


def main():
    for name, repo in projects(__doc__.splitlines()[0], NAMES):
        new_repo(repo, "base", lambda: write(repo, NAMES[name], 1), "base")
        git(repo, "checkout", "-q", "-b", "head")
        write(repo, NAMES[name], 2)
        git(repo, "commit", "-q", "-am", "head: change every body that holds the version")
        print(os.path.abspath(repo))


if __name__ == "__main__":
    main()
