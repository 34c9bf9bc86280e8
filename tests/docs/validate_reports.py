#!/usr/bin/python3
"""Validates velquorin reports against docs/report.schema.json.

Usage: validate_reports.py SCHEMA [--require-some] [--readme README.md] [--same A B] [PATH...]

Each PATH is a report file (.json, or .yaml/.yml) or a folder whose such files are all
checked. --readme checks every fenced json or yaml block of the README that holds a report
(a mapping with schema_version), and requires at least one of each form. --same A B loads two
reports (one JSON, one YAML, say) and requires equal data in
the same key order. --require-some fails when no report
file was found in the PATHs. Duplicate keys are refused in both forms. Exit status 0 when
everything holds, 1 otherwise, with one line per fault on standard error.
"""
import json
import pathlib
import re
import sys

import jsonschema
import yaml

FAULTS = []


def fault(text):
    FAULTS.append(text)
    print(text, file=sys.stderr)


def no_duplicates(pairs):
    keys = [key for key, _ in pairs]
    duplicated = sorted({key for key in keys if keys.count(key) > 1})
    if duplicated:
        raise ValueError("duplicate keys: " + ", ".join(duplicated))
    return dict(pairs)


class StrictLoader(yaml.SafeLoader):
    """A safe YAML loader that refuses a key given twice in one mapping."""


def _construct_mapping(loader, node, deep=False):
    keys = [loader.construct_object(key, deep=deep) for key, _ in node.value]
    for key in keys:
        if keys.count(key) > 1:
            raise ValueError("duplicate key: %r" % (key,))
    return yaml.SafeLoader.construct_mapping(loader, node, deep)


StrictLoader.add_constructor(yaml.resolver.BaseResolver.DEFAULT_MAPPING_TAG, _construct_mapping)


def load_text(text, form):
    if form == "json":
        return json.loads(text, object_pairs_hook=no_duplicates)
    return yaml.load(text, Loader=StrictLoader)


def load_file(path):
    form = "json" if path.suffix == ".json" else "yaml"
    return load_text(path.read_text(encoding="utf-8"), form)


def validate(validator, data, where):
    errors = sorted(validator.iter_errors(data), key=lambda e: list(e.absolute_path))
    for error in errors:
        at = "/".join(str(part) for part in error.absolute_path) or "(top)"
        fault("%s: %s: %s" % (where, at, error.message))
    return not errors


def report_files(paths):
    found = []
    for path in map(pathlib.Path, paths):
        if path.is_dir():
            found += sorted(p for p in path.iterdir() if p.suffix in (".json", ".yaml", ".yml"))
        else:
            found.append(path)
    return found


def readme_reports(readme):
    text = pathlib.Path(readme).read_text(encoding="utf-8")
    blocks = re.findall(r"^```(json|yaml)\n(.*?)^```$", text, flags=re.M | re.S)
    reports = []
    for number, (form, body) in enumerate(blocks, 1):
        try:
            data = load_text(body, form)
        except Exception as error:  # a report-looking block that does not load is a fault
            if "schema_version" in body:
                fault("%s: %s block %d does not load: %s" % (readme, form, number, error))
            continue
        if isinstance(data, dict) and "schema_version" in data:
            reports.append((form, number, data))
    return reports


def main(argv):
    args = list(argv)
    schema_path = args.pop(0)
    require_some = False
    readme = None
    same = None
    paths = []
    while args:
        arg = args.pop(0)
        if arg == "--require-some":
            require_some = True
        elif arg == "--readme":
            readme = args.pop(0)
        elif arg == "--same":
            same = (args.pop(0), args.pop(0))
        else:
            paths.append(arg)

    schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    files = report_files(paths)
    for path in files:
        try:
            data = load_file(path)
        except Exception as error:
            fault("%s: does not load: %s" % (path, error))
            continue
        validate(validator, data, str(path))
    if require_some and not files:
        fault("no report files found in " + ", ".join(paths))

    if readme is not None:
        reports = readme_reports(readme)
        for form in ("json", "yaml"):
            if not any(found == form for found, _, _ in reports):
                fault("%s: no %s report example found" % (readme, form))
        for form, number, data in reports:
            validate(validator, data, "%s: %s block %d" % (readme, form, number))

    if same is not None:
        first, second = (load_file(pathlib.Path(p)) for p in same)
        # Key order counts too: both forms list the keys in the same order.
        if json.dumps(first) != json.dumps(second):
            fault("%s and %s hold different data or key order" % same)

    print("%d report file(s) checked, %d fault(s)" % (len(files), len(FAULTS)))
    return 1 if FAULTS else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
