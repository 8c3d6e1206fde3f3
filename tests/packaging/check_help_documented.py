#!/usr/bin/env python3
"""Checks that the man page and the shell completions know every command and option of karvo-cli.

What counts is what the program's own help prints (`karvo-cli --help`, then `karvo-cli COMMAND
--help` for each command it lists), so a new option is caught wherever it is added. The man page
must name each command ("karvo-cli COMMAND") and each option; the bash completion is run and must
offer them; the zsh and fish files must spell them out as those shells expect.

Usage: check_help_documented.py PROGRAM --man FILE [--bash FILE] [--zsh FILE] [--fish FILE]
"""

import argparse
import re
import subprocess
import sys


def help_text(program, path):
    result = subprocess.run([program, *path, "--help"], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join([program, *path, '--help'])} exited with {result.returncode}:\n{result.stderr}")
    return result.stdout


def parse_help(text):
    """The options and commands of one help text (CLI11's layout: a heading line "Name:", then
    entries indented by two spaces, their names first; longer descriptions go on further lines)."""
    options, commands = [], []
    heading = None
    for line in text.splitlines():
        if re.match(r"^\S.*:$", line):
            heading = line[:-1]
        elif heading and re.match(r"^  \S", line):
            names = line.split()[0]
            if heading == "Subcommands":
                commands.append(names)
            elif names.startswith("-"):
                options += [n for n in names.split(",") if n.startswith("-")]
        elif not line.strip():
            heading = None
    return options, commands


def walk(program):
    """{command path (a tuple, () for the program itself): its options}, every command included."""
    found = {}
    pending = [()]
    while pending:
        path = pending.pop(0)
        options, commands = parse_help(help_text(program, list(path)))
        found[path] = options
        pending += [path + (c,) for c in commands]
    return found


def word(token):
    return re.compile(r"(?<![\w-])" + re.escape(token) + r"(?![\w-])")


def plain_roff(text):
    text = re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", text)
    text = text.replace("\\-", "-").replace("\\(en", "-").replace("\\&", "")
    return re.sub(r"[ \t]+", " ", text)


def check_man(path, tree, missing):
    text = plain_roff(open(path, encoding="utf-8").read())
    for command, options in tree.items():
        if command and "karvo-cli " + " ".join(command) not in text:
            missing.append(f"{path}: command 'karvo-cli {' '.join(command)}'")
        missing += [f"{path}: option {o} of {command_name(command)}" for o in options if not word(o).search(text)]


def command_name(command):
    return "karvo-cli " + " ".join(command) if command else "karvo-cli"


def bash_offers(path, words):
    """What the bash completion offers for the command line `words`, the last one being completed."""
    script = (f'source "$1"; COMP_WORDS=("${{@:2}}"); COMP_CWORD=$(({len(words)} - 1)); '
              'COMP_LINE="${*:2}"; COMP_POINT=${#COMP_LINE}; _karvo_cli; printf "%s\\n" "${COMPREPLY[@]}"')
    result = subprocess.run(["bash", "-c", script, "bash", path, *words], capture_output=True, text=True)
    if result.returncode != 0 or result.stderr:
        sys.exit(f"{path} failed on {words}:\n{result.stderr}")
    return set(result.stdout.split())


def check_bash(path, tree, missing):
    for command, options in tree.items():
        line = ["karvo-cli", *command]
        offered = bash_offers(path, line + ["-"])
        missing += [f"{path}: option {o} after '{' '.join(line)}'" for o in options if o not in offered]
        subcommands = [c[-1] for c in tree if len(c) == len(command) + 1 and c[:-1] == command]
        if subcommands:
            offered = bash_offers(path, line + [""])
            missing += [f"{path}: command {c} after '{' '.join(line)}'" for c in subcommands if c not in offered]


def check_text(path, tree, missing, spelling):
    text = open(path, encoding="utf-8").read()
    for command, options in tree.items():
        if command and not word(command[-1]).search(text):
            missing.append(f"{path}: command {command[-1]}")
        missing += [f"{path}: option {o} of {command_name(command)}" for o in options if not spelling(o).search(text)]


def fish_spelling(option):
    if option.startswith("--"):
        return re.compile(r"-l\s+" + re.escape(option[2:]) + r"(?![\w-])")
    return re.compile(r"-s\s+" + re.escape(option[1:]) + r"(?![\w-])")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--man", required=True)
    parser.add_argument("--bash")
    parser.add_argument("--zsh")
    parser.add_argument("--fish")
    args = parser.parse_args()

    tree = walk(args.program)
    if not tree[()] or len(tree) < 2:
        sys.exit(f"could not read the options and commands from the help of {args.program}")
    missing = []
    check_man(args.man, tree, missing)
    if args.bash:
        check_bash(args.bash, tree, missing)
    if args.zsh:
        check_text(args.zsh, tree, missing, word)
    if args.fish:
        check_text(args.fish, tree, missing, fish_spelling)
    for command, options in tree.items():
        print(f"{command_name(command)}: {' '.join(options)}")
    if missing:
        print("Not documented:", *missing, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
