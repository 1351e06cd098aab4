/* An account service (NSS module "tvgrupos") that answers as a company directory does by default
 * (sssd, winbind): each group and account looked up by its number or name is found, but a listing
 * of the groups or the accounts holds none of them. Its groups and accounts are the lines of the
 * files "group" and "passwd" (as /etc has them) in the folder named by TV_NSS_TVGRUPOS. Loaded as
 * libnss_tvgrupos.so.2, by a process that finds it on LD_LIBRARY_PATH and whose nsswitch.conf names
 * it; built without sanitizers, so that every program can load it. */
#include <errno.h>
#include <grp.h>
#include <nss.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FILE *Abre(const char *nome)
{
    const char *pasta = getenv("TV_NSS_TVGRUPOS");
    char caminho[4096];
    if (!pasta || snprintf(caminho, sizeof caminho, "%s/%s", pasta, nome) >= (int)sizeof caminho)
        return NULL;
    return fopen(caminho, "re");
}

/* The first group of the file that `igual` takes. */
static enum nss_status Grupo(int (*igual)(const struct group *, const void *), const void *chave, struct group *g, char *buf,
                             size_t n, int *erro)
{
    FILE *f = Abre("group");
    if (!f) {
        *erro = ENOENT;
        return NSS_STATUS_NOTFOUND;
    }
    struct group *lido = NULL;
    int r;
    while ((r = fgetgrent_r(f, g, buf, n, &lido)) == 0)
        if (igual(lido, chave)) {
            fclose(f);
            return NSS_STATUS_SUCCESS;
        }
    fclose(f);
    *erro = r == ERANGE ? ERANGE : ENOENT;
    return r == ERANGE ? NSS_STATUS_TRYAGAIN : NSS_STATUS_NOTFOUND;
}

static enum nss_status Conta(int (*igual)(const struct passwd *, const void *), const void *chave, struct passwd *p, char *buf,
                             size_t n, int *erro)
{
    FILE *f = Abre("passwd");
    if (!f) {
        *erro = ENOENT;
        return NSS_STATUS_NOTFOUND;
    }
    struct passwd *lida = NULL;
    int r;
    while ((r = fgetpwent_r(f, p, buf, n, &lida)) == 0)
        if (igual(lida, chave)) {
            fclose(f);
            return NSS_STATUS_SUCCESS;
        }
    fclose(f);
    *erro = r == ERANGE ? ERANGE : ENOENT;
    return r == ERANGE ? NSS_STATUS_TRYAGAIN : NSS_STATUS_NOTFOUND;
}

static int GrupoGid(const struct group *g, const void *c) { return g->gr_gid == *(const gid_t *)c; }
static int GrupoNome(const struct group *g, const void *c) { return strcmp(g->gr_name, (const char *)c) == 0; }
static int ContaUid(const struct passwd *p, const void *c) { return p->pw_uid == *(const uid_t *)c; }
static int ContaNome(const struct passwd *p, const void *c) { return strcmp(p->pw_name, (const char *)c) == 0; }

enum nss_status _nss_tvgrupos_getgrgid_r(gid_t gid, struct group *g, char *buf, size_t n, int *erro)
{
    return Grupo(GrupoGid, &gid, g, buf, n, erro);
}

enum nss_status _nss_tvgrupos_getgrnam_r(const char *nome, struct group *g, char *buf, size_t n, int *erro)
{
    return Grupo(GrupoNome, nome, g, buf, n, erro);
}

enum nss_status _nss_tvgrupos_getpwuid_r(uid_t uid, struct passwd *p, char *buf, size_t n, int *erro)
{
    return Conta(ContaUid, &uid, p, buf, n, erro);
}

enum nss_status _nss_tvgrupos_getpwnam_r(const char *nome, struct passwd *p, char *buf, size_t n, int *erro)
{
    return Conta(ContaNome, nome, p, buf, n, erro);
}

/* Listings: nothing, as a directory that does not enumerate. */
enum nss_status _nss_tvgrupos_setgrent(int manter)
{
    (void)manter;
    return NSS_STATUS_SUCCESS;
}

enum nss_status _nss_tvgrupos_getgrent_r(struct group *g, char *buf, size_t n, int *erro)
{
    (void)g, (void)buf, (void)n;
    *erro = ENOENT;
    return NSS_STATUS_NOTFOUND;
}

enum nss_status _nss_tvgrupos_endgrent(void) { return NSS_STATUS_SUCCESS; }

enum nss_status _nss_tvgrupos_setpwent(int manter)
{
    (void)manter;
    return NSS_STATUS_SUCCESS;
}

enum nss_status _nss_tvgrupos_getpwent_r(struct passwd *p, char *buf, size_t n, int *erro)
{
    (void)p, (void)buf, (void)n;
    *erro = ENOENT;
    return NSS_STATUS_NOTFOUND;
}

enum nss_status _nss_tvgrupos_endpwent(void) { return NSS_STATUS_SUCCESS; }
