# The same with Python's html.parser.
import sys, time
from html.parser import HTMLParser

class Counter(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.starts = self.texts = 0
    def handle_starttag(self, tag, attrs):
        self.starts += 1
    def handle_startendtag(self, tag, attrs):
        self.starts += 1
    def handle_data(self, data):
        self.texts += 1

doc = open(sys.argv[1]).read()
p = Counter()
t0 = time.process_time()
p.feed(doc)
p.close()
t1 = time.process_time()
print(p.starts, p.texts)
sys.stderr.write("parse %.2f s\n" % (t1 - t0))
