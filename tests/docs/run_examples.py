#!/usr/bin/env python3
"""Runs every shell example of the user documents, as a reader would type it, in a fresh portable folder.

Usage: run_examples.py --cli OPTILOOM-CLI --templates DIR --skins DIR [--manual-html FILE] DOCUMENT.md...

The examples of `optiloom-cli --help` (the lines under each "Example:") run the same way, in a folder of their own;
one that publishes is listed and not run, as it needs a server, and one that keeps a password, as it needs
the desktop's keyring.

Every fenced `sh` block must be preceded by a comment that says what it does:
    <!-- example: makes PATH... -->        run it; each PATH (in the portable folder) must be new or changed
    <!-- example: makes nothing -->        run it; only the exit status counts
    <!-- example: not run: REASON -->      listed with its reason, not run
and a block of another language may be written into the folder first:
    <!-- example: file PATH -->
Lines ending in a backslash are joined with the next, as the shell joins them; each document's examples run in
order in one folder (the programs, the templates and the skins copied into it, with stand-ins for the files a
reader has of their own), so a later example may use what an earlier one made. Exit status 0 when every example
ran as it says, 1 otherwise, 77 (skipped) when the tools a preview needs are missing.
"""

import argparse
import hashlib
import html
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^( *)```(\S*)\s*$")
NOTE = re.compile(r"^\s*<!-- example: (.*?) -->\s*$")

# What a reader has of their own, as a stand-in in the folder: the sign-up form code their e-mail service gave them.
STAND_INS = {
    "my-form.html": '<form method="post" action="https://lists.example.org/subscribe">\n'
                    '<label for="email">E-mail</label> <input type="email" id="email" name="email">\n'
                    '<input type="submit" value="Send me the report">\n</form>\n',
    # The lead magnet a reader offers on the thank-you page.
    "report.pdf": "%PDF-1.4\n% the reader's report\n",
}
TIMEOUT_SECONDS = 180


class Example:
    def __init__(self, document, line, language, text, note):
        self.document, self.line, self.language, self.text, self.note = document, line, language, text, note

    def where(self):
        return f"{self.document}:{self.line}"


def read_examples(path):
    lines = path.read_text(encoding="utf-8").splitlines()
    examples = []
    i = 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            i += 1
            continue
        indent, language = len(match.group(1)), match.group(2)
        previous = next((lines[j] for j in range(i - 1, -1, -1) if lines[j].strip()), "")
        note = NOTE.match(previous)
        start = i + 1
        i = start
        while i < len(lines) and not re.match(r"^ {%d}```\s*$" % indent, lines[i]):
            i += 1
        body = [line[indent:] if line[:indent].strip() == "" else line for line in lines[start:i]]
        examples.append(Example(path.name, start, language, "\n".join(body) + "\n", note.group(1) if note else None))
        i += 1
    return examples


def commands_of(text):
    """The commands of a shell example, continuation lines joined."""
    commands, current = [], ""
    for line in text.splitlines():
        if line.endswith("\\"):
            current += line[:-1]
            continue
        current += line
        if current.strip():
            commands.append(current)
        current = ""
    return commands


def fingerprint(path):
    if not path.is_file():
        return None
    return hashlib.sha256(path.read_bytes()).hexdigest(), path.stat().st_mtime_ns


def prepare_folder(work, cli, templates, skins):
    app = work / "app"
    app.mkdir()
    shutil.copy2(cli, app / "optiloom-cli")
    shutil.copytree(templates, app / "Templates", ignore=shutil.ignore_patterns("*.md"))
    shutil.copytree(skins, app / "skins")
    for name, text in STAND_INS.items():
        (app / name).write_text(text, encoding="utf-8")
    return app


def examples_environment(work, app):
    """The environment a reader's shell has in the portable folder: its programs first, a home of its own, and no
    display, browser or session bus to reach."""
    env = dict(os.environ, PATH=f"{app}:{os.environ.get('PATH', '/usr/bin:/bin')}", HOME=str(work / "home"),
               XDG_DATA_HOME=str(work / "data"), XDG_CONFIG_HOME=str(work / "config"))
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "BROWSER", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(key, None)
    return env


def run_document(path, args, failures):
    with tempfile.TemporaryDirectory(prefix="optiloom-examples-") as temporary:
        work = pathlib.Path(temporary)
        app = prepare_folder(work, args.cli, args.templates, args.skins)
        env = examples_environment(work, app)
        for example in read_examples(path):
            note = example.note or ""
            if note.startswith("file "):
                target = app / note[len("file "):].strip()
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_text(example.text, encoding="utf-8")
                print(f"file     {example.where()}: {target.relative_to(app)}")
                continue
            if example.language != "sh":
                continue
            if not note:
                failures.append(f"{example.where()}: the example says neither what it makes nor why it is not run")
                continue
            if note.startswith("not run:"):
                print(f"not run  {example.where()}: {note[len('not run:'):].strip()}")
                continue
            if not note.startswith("makes "):
                failures.append(f"{example.where()}: unknown example note \"{note}\"")
                continue
            made = [] if note == "makes nothing" else note[len("makes "):].split()
            before = {name: fingerprint(app / name) for name in made}
            for command in commands_of(example.text):
                result = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=app, env=env,
                                        capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
                if result.returncode != 0:
                    failures.append(f"{example.where()}: \"{command}\" exited with {result.returncode}:\n"
                                    f"{result.stdout}{result.stderr}")
                    break
            else:
                for name in made:
                    after = fingerprint(app / name)
                    if after is None or after == before[name]:
                        failures.append(f"{example.where()}: it says it makes {name}, which it did not")
                print(f"ran      {example.where()}" + (f": made {' '.join(made)}" if made else ""))


def help_examples(cli):
    """The commands under each "Example:" of the full --help, continuation lines joined."""
    env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    text = subprocess.run([cli, "--help"], capture_output=True, text=True, env=env, timeout=60, check=True).stdout
    lines = text.splitlines()
    examples = []
    for i, line in enumerate(lines):
        if line.strip() != "Example:":
            continue
        depth = len(line) - len(line.lstrip())
        body = []
        for following in lines[i + 1:]:
            if not following.strip() or len(following) - len(following.lstrip()) <= depth:
                break
            body.append(following.strip())
        examples.extend(commands_of("\n".join(body)))
    return examples


def run_help_examples(args, failures):
    with tempfile.TemporaryDirectory(prefix="optiloom-help-examples-") as temporary:
        work = pathlib.Path(temporary)
        app = prepare_folder(work, args.cli, args.templates, args.skins)
        env = examples_environment(work, app)
        examples = help_examples(args.cli)
        if not examples:
            failures.append("--help: no example found")
        for command in examples:
            if command.startswith("optiloom-cli publish") or " --publish " in command:
                print(f"not run  --help: {command}: it publishes to a server")
                continue
            if command.startswith("optiloom-cli password"):
                print(f"not run  --help: {command}: it keeps a secret in the desktop's keyring")
                continue
            result = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=app, env=env,
                                    capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
            if result.returncode != 0:
                failures.append(f"--help: \"{command}\" exited with {result.returncode}:\n"
                                f"{result.stdout}{result.stderr}")
            else:
                print(f"ran      --help: {command}")


def check_rendered(manual, rendered, failures):
    """The manual's page shows each shell example exactly as the document writes it, line breaks and all."""
    page = html.unescape(rendered.read_text(encoding="utf-8"))
    blocks = re.findall(r'<pre><code class="language-sh">(.*?)</code></pre>', page, re.DOTALL)
    for example in read_examples(manual):
        if example.language == "sh" and example.text not in blocks:
            failures.append(f"{example.where()}: {rendered.name} does not show this example as written")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--templates", required=True)
    parser.add_argument("--skins", required=True)
    parser.add_argument("--manual-html")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    needed = [tool for tool in ("/usr/bin/chromium", "/usr/bin/convert") if not os.path.isfile(tool)]
    if needed:
        print(f"skipped: the template preview examples need {' and '.join(needed)} (scripts/install-deps tools)")
        return 77
    failures = []
    documents = [pathlib.Path(document) for document in args.documents]
    for document in documents:
        run_document(document, args, failures)
    run_help_examples(args, failures)
    if args.manual_html:
        check_rendered(documents[0], pathlib.Path(args.manual_html), failures)
    for failure in failures:
        print("FAILED   " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
