#!/usr/bin/env python3
"""links_test.py ROOT: every link of README.md and docs/ to a file of the tree leads to one, and
every link to a heading (page.md#heading, or #heading within the page) to a heading there, as
the web view of the repository names them."""

import glob
import os
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")


def anchors(path):
    """The anchors of a page's headings: lower case, punctuation dropped, blanks as hyphens."""
    names = set()
    inside = False
    with open(path, encoding="utf-8") as page:
        for line in page:
            if line.startswith("```"):
                inside = not inside
            elif not inside and re.match(r"#{1,6} ", line):
                title = line.lstrip("#").strip().lower()
                names.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return names


def main():
    root = sys.argv[1]
    pages = [os.path.join(root, "README.md")]
    pages += glob.glob(os.path.join(root, "docs", "**", "*.md"), recursive=True)
    broken = []
    for page in pages:
        with open(page, encoding="utf-8") as f:
            text = re.sub(r"^```.*?^```", "", f.read(), flags=re.S | re.M)
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            goal = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            where = os.path.relpath(page, root)
            if not os.path.exists(goal):
                broken.append(f"{where}: {target}: no such file")
            elif anchor and goal.endswith(".md") and anchor not in anchors(goal):
                broken.append(f"{where}: {target}: no such heading")
    for line in broken:
        print("FAIL: " + line)
    if broken:
        sys.exit(1)
    print(f"PASS: the links of {len(pages)} pages lead somewhere")


if __name__ == "__main__":
    main()
