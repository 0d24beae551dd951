#!/usr/bin/env python3
"""Writes the table of ONIX short tags and their reference names, read at
build time from EDItEUR's short-tag schema (every element there carries its
refname and shortname), so that no copy of the table is kept apart from it.

Usage: onix_short_tags.py ONIX_BookProduct_3.0_short.xsd OUTPUT.inc
"""
import sys
import xml.etree.ElementTree as ET

XS = '{http://www.w3.org/2001/XMLSchema}'


def fixed(element, attribute):
    for a in element.iter(XS + 'attribute'):
        if a.get('name') == attribute:
            e = a.find('.//' + XS + 'enumeration')
            if e is not None:
                return e.get('value')
    return None


def main():
    source, target = sys.argv[1], sys.argv[2]
    root = ET.parse(source).getroot()
    pairs = {}
    for element in root.findall(XS + 'element'):
        short = element.get('name')
        ref = fixed(element, 'refname')
        if short and ref and fixed(element, 'shortname') == short:
            pairs[short] = ref
    if len(pairs) < 100:
        sys.exit('too few elements with refname and shortname in ' + source)
    lines = ['// Generated from %s at build time: short tag, reference name.' % source.split('/')[-1]]
    lines += ['{"%s", "%s"},' % (s, pairs[s]) for s in sorted(pairs)]
    with open(target, 'w', encoding='utf-8') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
