#!/usr/bin/env python3
"""Checks that a manual page lists the same commands and options as the program's --help.

Usage: check_manpages.py --program EXE --page FILE.1 [--help-args "ARGS"]...
Exit status 0 when they agree and groff shows no word split at a line's end, 1 naming what one lists and the other
does not, or the split word.
"""

import argparse
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z0-9-]*")


def listed(text, program):
    commands = set(re.findall(r"^%s ([a-z][a-z-]*)" % re.escape(program), text, re.MULTILINE))
    return commands, set(OPTION.findall(text))


def roff_text(page):
    """The page's words as a reader sees them: escapes undone, requests and font changes dropped."""
    text = page.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "").replace("\\(dq", '"')
    text = re.sub(r"\\f[BIRP]", "", text)
    lines = []
    for line in text.splitlines():
        if line.startswith(".SS "):
            lines.append(line[4:].strip('"'))
        elif line.startswith((".B ", ".I ")):
            lines.append(line[3:])
        elif not line.startswith("."):
            lines.append(line)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--help-args", action="append", default=[])
    args = parser.parse_args()
    name = os.path.basename(args.program)
    # No display at all: --help must print without the toolkit ever starting.
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    help_text = ""
    for extra in [""] + args.help_args:
        result = subprocess.run([args.program] + extra.split() + ["--help"], capture_output=True, text=True,
                                env=env, timeout=60)
        if result.returncode != 0:
            print(f"{name} {extra} --help exited with {result.returncode}")
            return 1
        help_text += result.stdout
    with open(args.page, encoding="utf-8") as handle:
        page = roff_text(handle.read())
    help_commands, help_options = listed(help_text, name)
    page_commands, page_options = listed(page, name)
    problems = []
    for kind, in_help, in_page in (("command", help_commands, page_commands),
                                    ("option", help_options, page_options)):
        for missing in sorted(in_help - in_page):
            problems.append(f"{args.page} lacks the {kind} {missing} that --help lists")
        for extra in sorted(in_page - in_help):
            problems.append(f"{args.page} lists the {kind} {extra} that --help does not")
    if not help_options:
        problems.append(f"{name} --help lists no option")
    # As man shows it in a narrow terminal: a word split at a line's end ("--pass-" / "word-stdin") reads as
    # another option.
    rendered = subprocess.run(["groff", "-man", "-Tutf8", "-rLL=40n", "-P-c", args.page], capture_output=True,
                              text=True, timeout=60)
    if rendered.returncode != 0:
        problems.append(f"groff cannot render {args.page}: {rendered.stderr}")
    for line in rendered.stdout.splitlines():
        if line.rstrip().endswith("\u2010"):
            problems.append(f"{args.page} splits a word at a line's end: {line.strip()}")
    print(f"{name}: {len(help_commands)} commands, {len(help_options)} options in --help and the manual page")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
