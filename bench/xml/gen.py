# Writes the 20 MB test document: nested elements with attributes and text.
import sys
out = open(sys.argv[1], 'w', encoding='utf-8')
out.write('<?xml version="1.0"?>\n<catalog>\n')
i = 0
size = 0
while size < 20_000_000:
    rec = (f'<book id="b{i}" lang="en"><title>Title number {i}</title>'
           f'<author first="Ann" last="Lee{i % 97}">Ann Lee</author>'
           f'<price currency="EUR">{i % 50}.99</price><tags><tag>t{i % 7}</tag><tag>x</tag></tags>'
           f'<summary>A short summary of book {i}, with &amp; entities &lt;here&gt; and text.</summary></book>\n')
    out.write(rec)
    size += len(rec)
    i += 1
out.write('</catalog>\n')
