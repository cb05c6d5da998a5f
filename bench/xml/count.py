# The Python equivalent of count.z.
import sys
import xml.parsers.expat
n = [0, 0, 0]
def start(name, attrs): n[0] += 1
def end(name): n[1] += 1
def char(data): n[2] += 1
p = xml.parsers.expat.ParserCreate()
p.StartElementHandler = start
p.EndElementHandler = end
p.CharacterDataHandler = char
with open(sys.argv[1], 'rb') as f:
    p.ParseFile(f)
print(n[0], n[1], n[2])
