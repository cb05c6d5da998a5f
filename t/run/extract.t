From: someone
Subject: a program

#!/usr/bin/zarn
