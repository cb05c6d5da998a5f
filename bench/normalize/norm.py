# The Python equivalent of norm.z.
import sys
import unicodedata
form, kind = sys.argv[1], sys.argv[2]
latin = "\u0108u \u011Di estas \u015Dlosilo? \u1F08\u03C1\u03C7\u1F74 \u03BA\u03B1\u1F76 \u03C4\u03AD\u03BB\u03BF\u03C2. \u00C6sop fa\u00E7ade na\u00EFve r\u00E9sum\u00E9 "
if kind == 'latin':
    unit = latin
elif kind == 'marks':
    unit = ''.join(c + ('\u0323' if c.isascii() and c.isalpha() else '') for c in unicodedata.normalize('NFD', latin))
else:
    unit = "\uD55C\uAD6D\uC5B4 \uD14D\uC2A4\uD2B8 \uC815\uADDC\uD654 "
text = unit * (20_000_000 // len(unit.encode('utf-8')))
r = unicodedata.normalize(form, text)
print(len(r))
