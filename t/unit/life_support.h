/* life_support.h: shared helpers of the life-cycle tests. */
#ifndef LIFE_SUPPORT_H
#define LIFE_SUPPORT_H

#include "zarn.h"
#include <string>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* construct an interpreter and run the parse phase on argv; returns the
 * parse result */
int life_boot(std::initializer_list<const char *> args);

/* the text of $@ */
std::string life_errsv();

/* runs fn with standard error sent to a file; returns what was written */
template <class F> std::string life_capture_stderr(F fn)
{
    fflush(stderr);
    char path[] = "/tmp/life_errXXXXXX";
    const int fd = mkstemp(path);
    const int saved = dup(2);
    dup2(fd, 2);
    fn();
    Zarn_ZarnIO_flush(NULL);
    dup2(saved, 2);
    close(saved);
    std::string out;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fd);
    unlink(path);
    return out;
}

#endif
