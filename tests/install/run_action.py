"""Runs the shell steps of a composite action (action.yml) in order, as a GitHub runner does:
each step's `${{ }}` expressions resolved, the inputs also as INPUT_* variables, bash with
-eo pipefail, GITHUB_OUTPUT and GITHUB_PATH read back after each step, the steps after a failed
one skipped. Prints the action's outputs and status as JSON; what the steps print goes to
standard error.

Usage: run_action.py ACTION_YML WORK_DIR [--github KEY=VALUE]... [NAME=VALUE]...
  --github event.pull_request.number=7 sets github.event.pull_request.number, and so on.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

import yaml

EXPRESSION = re.compile(r"\$\{\{\s*([A-Za-z0-9_.-]+)\s*\}\}")


def lookup(path, contexts):
    """The value of a dotted context path such as inputs.base; empty when it is not set."""
    value = contexts
    for part in path.split("."):
        if not isinstance(value, dict) or part not in value:
            return ""
        value = value[part]
    return str(value)


def resolve(text, contexts):
    """text with every ${{ path }} replaced; anything but a plain path is refused."""
    if "${{" in text and not EXPRESSION.search(text):
        raise SystemExit(f"unsupported expression in {text!r}")
    return EXPRESSION.sub(lambda match: lookup(match.group(1), contexts), str(text))


def read_pairs(path):
    """The NAME=VALUE lines (and NAME<<DELIMITER blocks) of a GITHUB_OUTPUT file."""
    pairs = {}
    lines = open(path).read().splitlines()
    index = 0
    while index < len(lines):
        line = lines[index]
        if "<<" in line and ("=" not in line or line.index("<<") < line.index("=")):
            name, delimiter = line.split("<<", 1)
            end = lines.index(delimiter, index + 1)
            pairs[name] = "\n".join(lines[index + 1:end])
            index = end
        elif "=" in line:
            name, value = line.split("=", 1)
            pairs[name] = value
        index += 1
    return pairs


def main():
    action_file, work = sys.argv[1], sys.argv[2]
    github, given = {}, {}
    args = sys.argv[3:]
    while args:
        arg = args.pop(0)
        if arg == "--github":
            key, value = args.pop(0).split("=", 1)
            node = github
            *parents, last = key.split(".")
            for part in parents:
                node = node.setdefault(part, {})
            node[last] = value
        else:
            name, value = arg.split("=", 1)
            given[name] = value
    action = yaml.safe_load(open(action_file))
    assert action["runs"]["using"] == "composite"
    github.setdefault("action_path", os.path.dirname(os.path.abspath(action_file)))
    contexts = {"github": github, "inputs": {}, "steps": {}}
    for name in given:
        if name not in action["inputs"]:
            raise SystemExit(f"action.yml has no input {name}")
    for name, spec in action["inputs"].items():
        value = given.get(name, spec.get("default", ""))
        contexts["inputs"][name] = resolve(value, contexts)

    files = tempfile.mkdtemp(prefix="run-action-")
    path_file = os.path.join(files, "path")
    open(path_file, "w").close()
    env = dict(os.environ)
    env.setdefault("RUNNER_TEMP", files)
    for name, value in contexts["inputs"].items():
        env["INPUT_" + name.replace(" ", "_").upper()] = value
    ran, status = [], 0
    for number, step in enumerate(action["runs"]["steps"]):
        assert step.get("shell") == "bash" and "run" in step and "if" not in step, step
        if status != 0:
            ran.append({"name": step["name"], "status": "skipped"})
            continue
        output_file = os.path.join(files, f"output-{number}")
        open(output_file, "w").close()
        step_env = dict(env, GITHUB_OUTPUT=output_file, GITHUB_PATH=path_file)
        for name, value in step.get("env", {}).items():
            step_env[name] = resolve(value, contexts)
        # Directories a step added to GITHUB_PATH come first for every later step.
        added = [line for line in open(path_file).read().splitlines() if line]
        step_env["PATH"] = ":".join(added[::-1] + [env["PATH"]])
        result = subprocess.run(["bash", "--noprofile", "--norc", "-eo", "pipefail", "-c",
                                 resolve(step["run"], contexts)], cwd=work, env=step_env,
                                stdout=sys.stderr)
        status = result.returncode
        ran.append({"name": step["name"], "status": status})
        if "id" in step:
            contexts["steps"][step["id"]] = {"outputs": read_pairs(output_file)}
    outputs = {name: resolve(spec["value"], contexts)
               for name, spec in action.get("outputs", {}).items()}
    print(json.dumps({"steps": ran, "outputs": outputs, "status": status}, indent=1))


if __name__ == "__main__":
    main()
