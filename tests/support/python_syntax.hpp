// Test fixture: a module in the syntax of Python 3.8 to 3.14 that the linked grammar must parse
// without errors (t-strings, nested f-string quotes, type aliases and parameters, except*,
// except without parentheses, parenthesised context managers, match patterns, walrus,
// parameter markers, star annotations).
#pragma once

namespace velquorin::testing {

inline constexpr char kCurrentSyntaxModule[] = R"py("""Syntax of Python 3.8 to 3.14."""
from string.templatelib import Interpolation, Template
import asyncio as aio

type Vector = list[float]
type Pair[T] = tuple[T, T]


def greet(name: str, /, greeting: str = "hi", *, loud: bool = False) -> Template:
    return t"{greeting}, {name.upper() if loud else name!r:>{width}}!"


def render(user, items):
    title = f"{user["name"]}: {", ".join(f'{i!r:>{size(i)}}' for i in items)}"
    return T'''{title}
{len(items)} items'''


def first[T](xs: list[T]) -> T:
    return xs[0]


def collect[*Ts](*args: *Ts) -> tuple[*Ts]:
    return args


class Stack[T: (int, str), *Ts, **P]:
    def push(self, item: T) -> None:
        self.items.append(item)

    async def drain[R](self, sink: Callable[P, R]) -> R:
        async with (
            aio.timeout(1) as deadline,
            self.lock,
        ):
            return await sink(*self.items)


def handle(run):
    try:
        run()
    except* ValueError as group:
        report(group)
    except* (TypeError, KeyError):
        pass


def legacy(run):
    try:
        run()
    except ValueError, TypeError:
        fallback()


def describe(shape):
    match shape:
        case Point(x=0, y=0):
            return "origin"
        case Point(x=x, y=y) if x == y:
            return "diagonal"
        case {"kind": "circle", "radius": r, **rest}:
            return area(r)
        case [head, *others]:
            return describe(head)
        case _:
            return None


def scan(lines):
    while (line := next(lines, None)) is not None:
        if (n := len(line)) > 80:
            warn(n)
)py";

}  // namespace velquorin::testing
