#!/usr/bin/zarn -e
