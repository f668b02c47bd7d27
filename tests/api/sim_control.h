/*
 * The control channel of the simulated fabric (tests/fabric/README.md) for
 * test programs written in C: one command line out, its answer back.
 */
#ifndef TESTS_API_SIM_CONTROL_H
#define TESTS_API_SIM_CONTROL_H

#include <stddef.h>

typedef struct SimControl {
    int fd;
} SimControl;

/* Connects to the simulator's control socket: 1, or 0 (and a message on
 * stderr) when no simulator answers. */
int simOpen(SimControl *sim, const char *socketPath);

/* Sends one command and reads its answer into answer (cut to size bytes
 * with the zero byte): the answer line and, for an "ok* <n>" answer, its n
 * further lines, joined by '\n'. 1 when the answer begins with
 * "ok", else 0. */
int simCommand(SimControl *sim, const char *command, char *answer, size_t size);

/* Closes the channel; the simulator then unloads what it loaded for it. */
void simClose(SimControl *sim);

#endif
