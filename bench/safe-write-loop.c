/* bench/safe-write-loop DEST FILE...: the least a run that replaces files
 * safely must do, for caisson-cli-vs-cp to time beside caisson-cli. Each FILE
 * is read whole into one buffer, written to a new temporary (mkstemp) in
 * DEST, and renamed over DEST/cratesNN.txt, NN its position among the FILEs:
 * no scan, no plan, no report. Exits 1 on the first failure, its temporary
 * removed. */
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

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: safe-write-loop DEST FILE...\n");
        return 2;
    }
    const char* dest = argv[1];
    char target[4096];
    char temp[4096];
    for (int i = 2; i < argc; ++i) {
        const int in = open(argv[i], O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (in < 0 || fstat(in, &info) != 0) return fail("cannot read", argv[i]);
        const size_t size = (size_t)info.st_size;
        char* bytes = malloc(size + 1);
        if (!bytes) return fail("no memory for", argv[i]);
        size_t got = 0;
        while (got < size) {
            const ssize_t n = read(in, bytes + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail("cannot read", argv[i]);
            got += (size_t)n;
        }
        close(in);

        snprintf(target, sizeof target, "%s/crates%02d.txt", dest, i - 2);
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
        free(bytes);
    }
    return 0;
}
