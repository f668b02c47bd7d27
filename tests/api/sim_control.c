/*
 * Carries a line-based dialogue over a Unix stream socket: simOpen connects, simCommand sends a
 * line and gathers the reply, simClose ends it. The descriptor in SimControl is the only state
 * kept between calls, and -1 marks it closed. Replies are read in step with commands, so one
 * channel serves one command at a time.
 */
#include "sim_control.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int simOpen(SimControl *sim, const char *socketPath) {
    struct sockaddr_un addr;
    sim->fd = -1;
    /* Equal length is refused too, because strcpy also writes the terminating zero. */
    if (strlen(socketPath) >= sizeof addr.sun_path) {
        fprintf(stderr, "control socket path too long: %s\n", socketPath);
        return 0;
    }
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, socketPath);
    sim->fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (sim->fd < 0 || connect(sim->fd, (struct sockaddr *)&addr, sizeof addr) != 0) {
        perror(socketPath);
        simClose(sim);
        return 0;
    }
    return 1;
}

/* Reads one line (without its '\n') into line; 0 when the channel closed. */
static int readLine(SimControl *sim, char *line, size_t size) {
    size_t n = 0;
    char c;
    for (;;) {
        /* One byte at a time, so nothing of the following line is taken from the socket early. */
        ssize_t got = recv(sim->fd, &c, 1, 0);
        if (got != 1)
            return 0;
        if (c == '\n')
            break;
        /* An overlong line is cut but still read to its end, which keeps the next read at a line
           start. */
        if (n + 1 < size)
            line[n++] = c;
    }
    line[n] = '\0';
    return 1;
}

/* Appends text to answer as far as it fits. */
static void append(char *answer, size_t size, const char *text) {
    size_t used = strlen(answer);
    size_t len = strlen(text);
    if (len > size - 1 - used)
        len = size - 1 - used;
    memcpy(answer + used, text, len);
    answer[used + len] = '\0';
}

int simCommand(SimControl *sim, const char *command, char *answer, size_t size) {
    char line[1024];
    long more = 0, i;
    int ok;
    answer[0] = '\0';
    if (sim->fd < 0 || send(sim->fd, command, strlen(command), MSG_NOSIGNAL) < 0 ||
        send(sim->fd, "\n", 1, MSG_NOSIGNAL) != 1 || !readLine(sim, line, sizeof line))
        return 0;
    ok = strncmp(line, "ok", 2) == 0;
    /* For "ok* 3" three more lines follow. */
    if (strncmp(line, "ok* ", 4) == 0)
        more = strtol(line + 4, NULL, 10);
    append(answer, size, line);
    for (i = 0; i < more && readLine(sim, line, sizeof line); ++i) {
        append(answer, size, "\n");
        append(answer, size, line);
    }
    return ok;
}

void simClose(SimControl *sim) {
    if (sim->fd >= 0)
        close(sim->fd);
    sim->fd = -1;
}
