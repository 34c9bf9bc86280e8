#!/usr/bin/python3
"""Validates velquorin's SARIF logs against the SARIF 2.1.0 JSON Schema and the upload rules
that code-scanning services document.

Usage: validate_sarif.py SCHEMA [--require-some] PATH...

Each PATH is a .sarif file or a folder whose .sarif files are all checked. On top of the schema
(draft 4), each log must hold: version 2.1.0 and one run; a driver with name, version and rules
with unique ids; per result a ruleId found among the rules (ruleIndex pointing at it), a
non-empty message text, at least one physical location with a relative URI and a startLine of
at least 1 (endLine not before it), partialFingerprints, unique related-location ids; at most
25,000 results and at most 1,000 related locations per result. Exit status 0 when everything
holds, 1 otherwise, with one line per fault on standard error.
"""
import json
import pathlib
import sys
import urllib.parse

import jsonschema

FAULTS = []


def fault(text):
    FAULTS.append(text)
    print(text, file=sys.stderr)


def sarif_files(paths):
    found = []
    for path in map(pathlib.Path, paths):
        if path.is_dir():
            found += sorted(p for p in path.iterdir() if p.suffix == ".sarif")
        else:
            found.append(path)
    return found


def check_location(where, physical):
    uri = physical.get("artifactLocation", {}).get("uri", "")
    parsed = urllib.parse.urlsplit(uri)
    if not uri or parsed.scheme or uri.startswith("/"):
        fault("%s: uri %r is not a relative reference" % (where, uri))
    region = physical.get("region")
    if region is not None:
        start = region.get("startLine", 0)
        if start < 1:
            fault("%s: startLine %r below 1" % (where, start))
        if region.get("endLine", start) < start:
            fault("%s: endLine before startLine" % where)


def check_upload_rules(where, log):
    if log.get("version") != "2.1.0":
        fault("%s: version is not 2.1.0" % where)
    runs = log.get("runs", [])
    if len(runs) != 1:
        fault("%s: %d runs instead of 1" % (where, len(runs)))
        return
    driver = runs[0]["tool"]["driver"]
    if driver.get("name") != "velquorin" or not driver.get("version"):
        fault("%s: driver without name velquorin or version" % where)
    rule_ids = [rule["id"] for rule in driver.get("rules", [])]
    if len(set(rule_ids)) != len(rule_ids):
        fault("%s: duplicate rule ids" % where)
    results = runs[0].get("results", [])
    if len(results) > 25000:
        fault("%s: more than 25,000 results" % where)
    for number, result in enumerate(results):
        at = "%s: result %d" % (where, number)
        rule = result.get("ruleId")
        if rule not in rule_ids:
            fault("%s: ruleId %r not among the rules" % (at, rule))
        elif result.get("ruleIndex", rule_ids.index(rule)) != rule_ids.index(rule):
            fault("%s: ruleIndex does not point at %r" % (at, rule))
        if not result.get("message", {}).get("text"):
            fault("%s: empty message" % at)
        locations = result.get("locations", [])
        if not locations:
            fault("%s: no location" % at)
        for location in locations:
            check_location(at, location.get("physicalLocation", {}))
        if not result.get("partialFingerprints"):
            fault("%s: no partialFingerprints" % at)
        related = result.get("relatedLocations", [])
        if len(related) > 1000:
            fault("%s: more than 1,000 related locations" % at)
        ids = [entry.get("id") for entry in related]
        if len(set(ids)) != len(ids):
            fault("%s: duplicate related-location ids" % at)
        for entry in related:
            check_location(at + " related", entry.get("physicalLocation", {}))


def main(argv):
    args = list(argv)
    schema_path = args.pop(0)
    require_some = "--require-some" in args
    paths = [arg for arg in args if arg != "--require-some"]
    schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
    jsonschema.Draft4Validator.check_schema(schema)
    validator = jsonschema.Draft4Validator(schema)

    files = sarif_files(paths)
    for path in files:
        try:
            log = json.loads(path.read_text(encoding="utf-8"))
        except Exception as error:
            fault("%s: does not load: %s" % (path, error))
            continue
        for error in sorted(validator.iter_errors(log), key=lambda e: list(e.absolute_path)):
            at = "/".join(str(part) for part in error.absolute_path) or "(top)"
            fault("%s: %s: %s" % (path, at, error.message))
        check_upload_rules(str(path), log)
    if require_some and not files:
        fault("no SARIF files found in " + ", ".join(paths))
    print("%d SARIF log(s) checked, %d fault(s)" % (len(files), len(FAULTS)))
    return 1 if FAULTS else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
