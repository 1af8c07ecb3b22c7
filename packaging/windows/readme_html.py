#!/usr/bin/env python3
"""readme_html.py CMARK README OUT: the README as one HTML page for the Windows download, beside
the manual pages. cmark-gfm converts the text (with its tables); each heading gets the id its
in-page links use, the heading's words in lower case joined by hyphens."""
import html
import re
import subprocess
import sys

cmark, readme, out = sys.argv[1:4]
body = subprocess.run([cmark, '-e', 'table', '-e', 'autolink', readme], check=True,
                      capture_output=True, text=True, encoding='utf-8').stdout


def slug(text):
    words = html.unescape(re.sub(r'<[^>]+>', '', text)).strip().lower()
    return re.sub(r'\s', '-', re.sub(r'[^\w\- ]', '', words))


def with_id(match):
    level, text = match.group(1), match.group(2)
    return f'<h{level} id="{html.escape(slug(text))}">{text}</h{level}>'


body = re.sub(r'<h([1-6])>(.*?)</h\1>', with_id, body)
title = re.search(r'<h1[^>]*>(.*?)</h1>', body)
page = ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        f'<title>{re.sub(r"<[^>]+>", "", title.group(1)) if title else "README"}</title>\n'
        '<style>body { max-width: 50em; margin: auto; font-family: sans-serif; }\n'
        'pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }\n'
        'table { border-collapse: collapse; } td, th { border: 1px solid #ccc; padding: 0.2em 0.5em; }'
        '</style>\n</head>\n<body>\n' + body + '</body>\n</html>\n')
with open(out, 'w', encoding='utf-8', newline='\r\n') as file:
    file.write(page)
