# Writes a 10 MB HTML page: nested tags with attributes, entities,
# comments and a script.  Usage: gen.py OUT
import random, sys

random.seed(1)
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split()
parts = ["<!DOCTYPE html>\n<html><head><title>Bench &amp; page</title>\n",
         "<script>var a = 1; if (a < 2) { document.write('</p>'); }</script>\n</head><body>\n"]
size = sum(map(len, parts))
i = 0
while size < 10 * 1024 * 1024:
    i += 1
    text = " ".join(random.choice(words) for _ in range(random.randint(3, 15)))
    block = ('<div class="item c%d" id="i%d"><p style=\'color: red\'>%s &amp; %s &copy; &#233;</p>'
             '<a href="/x?a=%d&amp;b=2" title=t%d>link %d</a><br/>'
             '<ul><li>%s</li><li><b>%s</b></li></ul><!-- item %d --></div>\n'
             % (i % 7, i, text, random.choice(words), i, i, i, text[:20], random.choice(words), i))
    parts.append(block)
    size += len(block)
parts.append("</body></html>\n")
open(sys.argv[1], "w").write("".join(parts))
