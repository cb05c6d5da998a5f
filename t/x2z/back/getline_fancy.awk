{ while ((cmd | getline y) > 0) s = s y; getline < $2; close(cmd) }
