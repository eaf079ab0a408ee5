/* A dqlite node in a process of its own, with kytext registered the way a
 * program that embeds dqlite registers it: the host configures SQLite
 * first (single-thread mode, as go-dqlite does in its package's init), then
 * calls sqlite3_auto_extension, before the node opens any database.
 * sqlite3_auto_extension initializes SQLite, after which SQLite refuses
 * every sqlite3_config call with SQLITE_MISUSE: --register-first shows
 * that order failing.
 *
 *     kytext_dqlite_host ID 127.0.0.1:PORT DIR [--without-kytext | --register-first]
 *                        [--lifetime SECONDS]
 *
 * Prints "ready" once the node serves the address, then runs until SIGTERM
 * or SIGINT, stops the node and exits 0. It also ends when its parent does,
 * and after SECONDS (default 300) whatever happens, so that a test that
 * fails part way leaves no node behind. --without-kytext leaves the
 * extension out: the node serves its databases with SQLite alone. */
#define _GNU_SOURCE  /* prctl, sigwait */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <dqlite.h>
#include <sqlite3.h>

#include <kytext.h>

static int usage(void)
{
    fprintf(stderr, "usage: kytext_dqlite_host ID 127.0.0.1:PORT DIR [--without-kytext | --register-first]"
                    " [--lifetime SECONDS]\n");
    return 2;
}

int main(int argc, char **argv)
{
    dqlite_node *node = NULL;
    unsigned long long id;
    int with_kytext = 1, register_first = 0, rc, i, signal_number = 0;
    unsigned lifetime = 300;
    sigset_t signals;

    if (argc < 4)
        return usage();
    id = strtoull(argv[1], NULL, 10);
    for (i = 4; i < argc; i++) {
        if (strcmp(argv[i], "--without-kytext") == 0)
            with_kytext = 0;
        else if (strcmp(argv[i], "--register-first") == 0)
            register_first = 1;
        else if (strcmp(argv[i], "--lifetime") == 0 && i + 1 < argc)
            lifetime = (unsigned)strtoul(argv[++i], NULL, 10);
        else
            return usage();
    }
    if (id == 0 || strncmp(argv[2], "127.0.0.1:", 10) != 0)
        return usage();

    /* The signals that end the node are taken by sigwait below; SIGALRM
     * bounds the node's life, and the parent's end sends SIGTERM. */
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGALRM);
    sigprocmask(SIG_BLOCK, &signals, NULL);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    /* A write to a peer that has gone away must fail, not end the node. */
    signal(SIGPIPE, SIG_IGN);
    if (getppid() == 1)
        return 1;
    alarm(lifetime);

    if (register_first)
        sqlite3_auto_extension((void (*)(void))sqlite3_kytext_init);
    rc = sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
    if (rc != SQLITE_OK) {
        fprintf(stderr, "node %llu: sqlite3_config: %s\n", id, sqlite3_errstr(rc));
        return 1;
    }
    if (with_kytext && !register_first) {
        rc = sqlite3_auto_extension((void (*)(void))sqlite3_kytext_init);
        if (rc != SQLITE_OK) {
            fprintf(stderr, "node %llu: sqlite3_auto_extension: %s\n", id, sqlite3_errstr(rc));
            return 1;
        }
    }
    rc = dqlite_node_create(id, argv[2], argv[3], &node);
    if (rc != 0) {
        fprintf(stderr, "node %llu: dqlite_node_create: %s\n", id, node ? dqlite_node_errmsg(node) : "failed");
        return 1;
    }
    /* Short timeouts for a cluster on one machine: a new leader within a
     * second or so of the old one's end. */
    if ((rc = dqlite_node_set_bind_address(node, argv[2])) != 0 ||
        (rc = dqlite_node_set_network_latency_ms(node, 20)) != 0 || (rc = dqlite_node_start(node)) != 0) {
        fprintf(stderr, "node %llu: %s\n", id, dqlite_node_errmsg(node));
        dqlite_node_destroy(node);
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    sigwait(&signals, &signal_number);
    rc = dqlite_node_stop(node);
    dqlite_node_destroy(node);
    if (signal_number == SIGALRM) {
        fprintf(stderr, "node %llu: still running after %u s: stopped\n", id, lifetime);
        return 1;
    }
    return rc == 0 ? 0 : 1;
}
