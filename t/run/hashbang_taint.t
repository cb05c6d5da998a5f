leading text
#!/usr/bin/zarn -T
