#!/usr/bin/env python3
"""Checks that every relative link of README.md and docs/*.md resolves: the
file it names exists (relative to the page), and its anchor, if any, is a
heading of the page it points to, as the usual Markdown renderers make
anchors of headings. Links inside code (fenced or indented blocks, code
spans) are not links and are passed over. Prints every broken link with its
page and line and exits 1 when there is one.

    python3 tests/docs/check_links.py [ROOT]
"""
import os
import re
import sys

LINK = re.compile(r'(?<!\!)\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+"[^"]*")?\)')
IMAGE = re.compile(r'!\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)\)')
HEADING = re.compile(r'^(#{1,6})\s+(.*?)\s*#*\s*$')


def prose_lines(text):
    """(line number, line) of the lines outside code blocks, code spans blanked."""
    fenced = False
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.split('\n'), 1):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            continue
        if fenced:
            continue
        blank = not line.strip()
        if line.startswith('    ') and (previous_blank or in_indented) and not blank:
            in_indented = True
            continue
        if not blank:
            in_indented = False
        previous_blank = blank
        yield number, re.sub(r'`[^`]*`', '``', line)


def slug(heading):
    """The anchor of a heading: lower case, markup and punctuation dropped,
    blanks made hyphens."""
    text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', heading)
    text = text.replace('`', '').lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def anchors(path):
    seen = {}
    result = set()
    with open(path, encoding='utf-8') as f:
        for _, line in prose_lines(f.read()):
            m = HEADING.match(line)
            if not m:
                continue
            base = slug(m.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            result.add(base if count == 0 else f'{base}-{count}')
    return result


def check(root):
    pages = [os.path.join(root, 'README.md')]
    docs = os.path.join(root, 'docs')
    pages += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith('.md'))
    faults = []
    cache = {}
    for page in pages:
        with open(page, encoding='utf-8') as f:
            text = f.read()
        for number, line in prose_lines(text):
            for m in list(LINK.finditer(line)) + list(IMAGE.finditer(line)):
                target = m.group(1)
                if re.match(r'^[a-z][a-z0-9+.-]*:', target):
                    continue  # a URL (https:, mailto:) is not a relative link
                where = f'{os.path.relpath(page, root)}:{number}'
                path, _, anchor = target.partition('#')
                file = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                if not os.path.exists(file):
                    faults.append(f'{where}: {target}: no file {os.path.relpath(file, root)}')
                    continue
                if anchor:
                    if not file.endswith('.md'):
                        faults.append(f'{where}: {target}: an anchor into a file that is not Markdown')
                        continue
                    if file not in cache:
                        cache[file] = anchors(file)
                    if anchor not in cache[file]:
                        faults.append(f'{where}: {target}: no heading #{anchor} in '
                                      f'{os.path.relpath(file, root)}')
    return pages, faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    pages, faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} broken links')
        return 1
    print(f'every relative link of {len(pages)} pages resolves')
    return 0


if __name__ == '__main__':
    sys.exit(main())
