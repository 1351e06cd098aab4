// A cut at a moment the test chooses, loaded into the real program with LD_PRELOAD: the database
// engine writes its files with pwrite64, and the write number TV_CORTE_ESCRITA (1 the first) into a
// file of the folder TV_CORTE_PASTA holds the program there: the path of the file being written goes
// to TV_CORTE_PRESO, written whole under another name first, and the thread waits until the process
// is killed. Everything else passes untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static atomic_int escritas;

static int NaPasta(int fd, char *caminho, size_t tamanho)
{
    const char *pasta = getenv("TV_CORTE_PASTA");
    if (!pasta || !*pasta) return 0;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, caminho, tamanho - 1);
    if (n <= 0) return 0;
    caminho[n] = 0;
    const size_t p = strlen(pasta);
    return strncmp(caminho, pasta, p) == 0 && caminho[p] == '/' && !strchr(caminho + p + 1, '/');
}

static void TalvezPrender(int fd)
{
    char caminho[PATH_MAX];
    if (!NaPasta(fd, caminho, sizeof caminho)) return;
    const char *qual = getenv("TV_CORTE_ESCRITA");
    const int alvo = qual ? atoi(qual) : 1;
    if (atomic_fetch_add(&escritas, 1) + 1 != alvo) return;
    const char *preso = getenv("TV_CORTE_PRESO");
    if (preso) {
        char parcial[PATH_MAX + 8];
        snprintf(parcial, sizeof parcial, "%s.tmp", preso);
        const int m = open(parcial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m >= 0) {
            const ssize_t w = write(m, caminho, strlen(caminho));
            (void)w;
            close(m);
            rename(parcial, preso);
        }
    }
    for (;;) pause();
}

typedef ssize_t (*TPwrite)(int, const void *, size_t, off_t);

ssize_t pwrite64(int fd, const void *buf, size_t n, off_t pos)
{
    static TPwrite original;
    if (!original) original = (TPwrite)dlsym(RTLD_NEXT, "pwrite64");
    TalvezPrender(fd);
    return original(fd, buf, n, pos);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t pos)
{
    static TPwrite original;
    if (!original) original = (TPwrite)dlsym(RTLD_NEXT, "pwrite");
    TalvezPrender(fd);
    return original(fd, buf, n, pos);
}
