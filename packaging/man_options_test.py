#!/usr/bin/env python3
"""A tool's --help and its man page name the same options.

    man_options_test.py MAN_PAGE.md TOOL [COMMAND]...

Runs TOOL --help (and TOOL COMMAND --help for each COMMAND), takes every
option from the help's option lines (a line whose first character after the
indent is '-', however the parser lays it out: "  --rate HZ  ...",
"  -o,--output TEXT ...", "-h, --help"), and every option from the terms of
the man page's OPTIONS section (a "**--name** *ARG*" line followed by a
": description" line). Long options must agree exactly; a short option the
help shows must be in the man page. Exit 0 when they agree, 1 with the
difference otherwise.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def help_options(tool, commands):
    found = set()
    for command in [[]] + [[c] for c in commands]:
        run = subprocess.run([tool] + command + ["--help"], capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            sys.exit("%s %s--help: exit code %d: %s" % (tool, " ".join(command) + " " if command else "",
                                                        run.returncode, run.stderr.strip()[:200]))
        for line in run.stdout.splitlines():
            if line.lstrip().startswith("-"):
                found.update(OPTION.findall(line))
    return found


def man_options(path):
    lines = open(path, encoding="utf-8").read().splitlines()
    found = set()
    inside = False
    for i, line in enumerate(lines):
        if line.startswith("# "):
            inside = line.strip() == "# OPTIONS"
            continue
        following = lines[i + 1].lstrip() if i + 1 < len(lines) else ""
        if inside and line.lstrip().startswith("**") and following.startswith(":"):
            found.update(OPTION.findall(line.replace("\\-", "-").replace("*", " ")))
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    page, tool, commands = sys.argv[1], sys.argv[2], sys.argv[3:]
    shown = help_options(tool, commands)
    documented = man_options(page)
    if not documented:
        sys.exit("%s: no options found in its OPTIONS section" % page)
    problems = []
    long_shown = {o for o in shown if o.startswith("--")}
    long_documented = {o for o in documented if o.startswith("--")}
    for option in sorted(long_shown - long_documented):
        problems.append("%s --help shows %s, the man page %s does not" % (tool, option, page))
    for option in sorted(long_documented - long_shown):
        problems.append("the man page %s lists %s, %s --help does not" % (page, option, tool))
    for option in sorted(o for o in shown - documented if not o.startswith("--")):
        problems.append("%s --help shows %s, the man page %s does not" % (tool, option, page))
    if problems:
        print("\n".join(problems))
        return 1
    print("ok   %s: %d options in --help and the man page: %s" % (tool, len(long_shown), " ".join(sorted(shown))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
