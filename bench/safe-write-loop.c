/* bench/safe-write-loop [--read-first] DEST FILE...: the least a run that
 * replaces files safely must do, for caisson-cli-vs-cp to time beside
 * caisson-cli. Each FILE is read whole into one buffer, written to a new
 * temporary (mkstemp) in DEST, and renamed over DEST/cratesNN.txt, NN its
 * position among the FILEs: no scan, no plan, no report. With --read-first
 * every FILE is read before the first is written, each into a buffer of its
 * own kept until the end, as a run that plans before it writes holds what it
 * will write. Exits 1 on the first failure, its temporary removed. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what, const char* path) {
    fprintf(stderr, "safe-write-loop: %s %s: %s\n", what, path, strerror(errno));
    return 1;
}

/* Reads path whole into a new buffer: its bytes and their count. */
static char* read_whole(const char* path, size_t* size) {
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0) return NULL;
    *size = (size_t)info.st_size;
    char* bytes = malloc(*size + 1);
    if (!bytes) return NULL;
    size_t got = 0;
    while (got < *size) {
        const ssize_t n = read(in, bytes + got, *size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            free(bytes);
            close(in);
            return NULL;
        }
        got += (size_t)n;
    }
    close(in);
    return bytes;
}

/* Writes bytes to a temporary in dest and renames it over cratesNN.txt. */
static int replace(const char* dest, int number, const char* bytes, size_t size) {
    char target[4096];
    char temp[4096];
    snprintf(target, sizeof target, "%s/crates%02d.txt", dest, number);
    snprintf(temp, sizeof temp, "%s/.safe-XXXXXX", dest);
    const int out = mkstemp(temp);
    if (out < 0) return fail("cannot create", temp);
    size_t put = 0;
    while (put < size) {
        const ssize_t n = write(out, bytes + put, size - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            unlink(temp);
            return fail("cannot write", temp);
        }
        put += (size_t)n;
    }
    if (close(out) != 0 || rename(temp, target) != 0) {
        unlink(temp);
        return fail("cannot replace", target);
    }
    return 0;
}

int main(int argc, char** argv) {
    const int readFirst = argc > 1 && strcmp(argv[1], "--read-first") == 0;
    if (argc < 2 + readFirst) {
        fprintf(stderr, "usage: safe-write-loop [--read-first] DEST FILE...\n");
        return 2;
    }
    const char* dest = argv[1 + readFirst];
    char** files = argv + 2 + readFirst;
    const int count = argc - 2 - readFirst;
    if (!readFirst) {
        for (int i = 0; i < count; ++i) {
            size_t size = 0;
            char* bytes = read_whole(files[i], &size);
            if (!bytes) return fail("cannot read", files[i]);
            if (replace(dest, i, bytes, size) != 0) return 1;
            free(bytes);
        }
        return 0;
    }
    char** all = calloc((size_t)count + 1, sizeof *all);
    size_t* sizes = calloc((size_t)count + 1, sizeof *sizes);
    if (!all || !sizes) return fail("no memory for", dest);
    for (int i = 0; i < count; ++i) {
        all[i] = read_whole(files[i], &sizes[i]);
        if (!all[i]) return fail("cannot read", files[i]);
    }
    for (int i = 0; i < count; ++i) {
        if (replace(dest, i, all[i], sizes[i]) != 0) return 1;
    }
    for (int i = 0; i < count; ++i) free(all[i]);
    free(all);
    free(sizes);
    return 0;
}
