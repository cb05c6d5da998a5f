# The same work as tr.z with str.translate and str.count.
def main():
    s = "the quick brown fox jumps over the lazy dog " * 2325582
    n = len(s) - s.count(" ")   # the letters: every byte but the blanks
    s = s.translate(str.maketrans("abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
    print(len(s), n, s.count("O"))

main()
