"""What the include checks share: the lines of a game folder's sources, and where an include
leads."""
import os
import re

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def source_lines(root, folder):
    """Each line of the .h and .cpp files below root/folder, in a fixed order, as (the file's
    folder, its path from the root, the line's number, its text)."""
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            where = os.path.relpath(path, root)
            with open(path, errors="replace") as f:
                for number, text in enumerate(f, 1):
                    yield dirpath, where, number, text


def target_of(root, dirpath, spelled):
    """The include as a path from the root: relative spellings are taken from the including
    file's folder first, as the compiler takes a quoted include."""
    if spelled.startswith("."):
        return os.path.relpath(os.path.realpath(os.path.join(dirpath, spelled)), root)
    return os.path.normpath(spelled)
