#!/usr/bin/env python3
"""Runs one compile of a library and refuses it when the compile opened a header of a folder the
library does not link, however the include was spelt: the compiler's own dependency file names
every header it read, and each is followed to its real file.

  check_opened_headers.py --library <name> --src-root <src> --folders <a,b/c,...> --own <a>
                          --sees <a,...> [--loads <x/y.h,...>] -- <compile command...>

--folders names the folders below src-root that are libraries of their own, --own the library's
own folder, --sees those whose headers the library may include (its own and those of the
libraries it links), --loads single headers of a module it loads on first use. A header in a
folder's private/ subfolder is that folder's library's own.
"""
import os
import subprocess
import sys


def split_list(text):
    return [item for item in text.split(",") if item]


def depfile_paths(text):
    """The prerequisites of a make rule as the compiler writes it (escaped spaces, continued lines)."""
    text = text.replace("\\\r\n", " ").replace("\\\n", " ")
    colon = text.find(": ")
    if colon < 0:
        return []
    words, word, i = [], "", colon + 2
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in " #":
            word += text[i + 1]
            i += 2
            continue
        if c == "$" and i + 1 < len(text) and text[i + 1] == "$":
            word += "$"
            i += 2
            continue
        if c.isspace():
            if word:
                words.append(word)
            word = ""
        else:
            word += c
        i += 1
    if word:
        words.append(word)
    return words


def option_value(command, option):
    for i, arg in enumerate(command[:-1]):
        if arg == option:
            return command[i + 1]
    return None


def main(argv):
    split = argv.index("--")
    options, command = argv[:split], argv[split + 1:]
    values = {}
    for i in range(0, len(options) - 1, 2):
        values[options[i]] = options[i + 1]
    library = values["--library"]
    root = os.path.realpath(values["--src-root"])
    folders = sorted(split_list(values.get("--folders", "")), key=len, reverse=True)
    sees = set(split_list(values.get("--sees", "")))
    own = values.get("--own", "")
    loads = {os.path.realpath(os.path.join(root, h)) for h in split_list(values.get("--loads", ""))}

    rc = subprocess.call(command)
    depfile = option_value(command, "-MF")
    if rc != 0 or not depfile or not os.path.exists(depfile):
        return rc
    with open(depfile, encoding="utf-8", errors="surrogateescape") as f:
        opened = depfile_paths(f.read())
    source = option_value(command, "-c") or "?"
    source_real = os.path.realpath(source)
    if source_real.startswith(root + os.sep):
        source = "src/" + os.path.relpath(source_real, root)

    faults = []
    for path in opened:
        real = os.path.realpath(path)
        if real in loads or not real.startswith(root + os.sep):
            continue
        inside = os.path.relpath(real, root)
        owner = next((f for f in folders if inside.startswith(f + "/")), None)
        spelt = "" if os.path.abspath(path) == real else f" (opened as {path})"
        if owner in sees:
            if owner != own and inside.startswith(owner + "/private/"):
                faults.append(f"  {source}: src/{inside}{spelt} is private to src/{owner}: {library} may not include it")
            continue
        where = "src/" + owner if owner else "no library"
        faults.append(f"  {source}: src/{inside}{spelt} belongs to {where}, which {library} does not link")
    if not faults:
        return 0
    output = option_value(command, "-o")
    if output and os.path.exists(output):
        os.remove(output)  # not built: the next build compiles it again
    sys.stderr.write(f"{library} includes a layer above it or beside it (as the compiler read it):\n"
                     + "\n".join(sorted(set(faults))) + "\n"
                     "A lower layer offers an interface that the higher one implements "
                     "(as MainWindowAccess in src/ui does for the main window).\n")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
