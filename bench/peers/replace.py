#!/usr/bin/env python3
"""The Python peer: the generator's passes as plain bytes.replace calls, one after the other.

Usage: replace.py TEMPLATE PASSES OUTPUT, where PASSES holds one pass a line, pattern TAB value.
"""
import sys

template_path, passes_path, output_path = sys.argv[1:]
with open(passes_path, "rb") as passes_file:
    passes = [line.rstrip(b"\n").split(b"\t") for line in passes_file]
with open(template_path, "rb") as template_file:
    text = template_file.read()
for pattern, value in passes:
    text = text.replace(pattern, value)
with open(output_path, "wb") as output_file:
    output_file.write(text)
