#pragma once
// A file system without the kernel's no-replace rename, for the calling thread and the threads it
// starts from then on: renameat2 with RENAME_NOREPLACE fails with EINVAL, as it does on NFS and on
// FUSE file systems that lack it. Every other rename and every hard link stops first at `Antes`,
// with the new name, which may put something there at that very moment (someone else's file, made
// just then), and then goes on as asked. It holds for good (a seccomp filter cannot be taken back): only
// in a process of its own.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TSemRenomeioExclusivo {
public:
    // Run with the new name before each rename (but a no-replace one) or hard link goes on; on a
    // thread of its own.
    std::function<void(const char *novo)> Antes;

    // False (errno set) where it cannot be set up: another architecture, or seccomp refused.
    bool Instala()
    {
#if defined(__x86_64__)
        constexpr unsigned arquitetura = AUDIT_ARCH_X86_64;
        const std::vector<unsigned> outras = {__NR_renameat, __NR_linkat, __NR_rename, __NR_link};
#elif defined(__aarch64__)
        constexpr unsigned arquitetura = AUDIT_ARCH_AARCH64;
        const std::vector<unsigned> outras = {__NR_renameat, __NR_linkat};
#else
        errno = ENOSYS;
        return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
        const auto n = static_cast<unsigned char>(outras.size());
        const unsigned char avisa = 7 + n + 1, recusa = 7 + n + 2;  // where each answer stands
        std::vector<sock_filter> filtro = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arquitetura, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 2),
            // The flags, the fifth argument: its low word (both architectures are little-endian).
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 4 * sizeof(__u64)),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_NOREPLACE, static_cast<unsigned char>(recusa - 7),
                     static_cast<unsigned char>(avisa - 7)),
        };
        for (unsigned i = 0; i < n; ++i)
            filtro.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, outras[i], static_cast<unsigned char>(avisa - (7 + i) - 1), 0));
        filtro.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        filtro.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
        filtro.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)));
        sock_fprog programa{static_cast<unsigned short>(filtro.size()), filtro.data()};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
        const long fd = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &programa);
        if (fd < 0) return false;
        // Answers for the rest of the process's life.
        std::thread([this, fd] {
            for (;;) {
                seccomp_notif pedido;
                std::memset(&pedido, 0, sizeof pedido);
                if (::ioctl(static_cast<int>(fd), SECCOMP_IOCTL_NOTIF_RECV, &pedido) != 0) {
                    if (errno == EINTR || errno == ENOENT) continue;
                    return;
                }
                // The calls stopped are this process's own: their names are in its memory.
                if (Antes) Antes(reinterpret_cast<const char *>(pedido.data.args[NovoNome(pedido.data.nr)]));
                seccomp_notif_resp resposta;
                std::memset(&resposta, 0, sizeof resposta);
                resposta.id = pedido.id;
                resposta.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
                ::ioctl(static_cast<int>(fd), SECCOMP_IOCTL_NOTIF_SEND, &resposta);
            }
        }).detach();
        return true;
#endif
    }

private:
    // Which argument of the call is the new name.
    static int NovoNome(int nr)
    {
#if defined(__x86_64__)
        if (nr == __NR_rename || nr == __NR_link) return 1;
#endif
        (void)nr;
        return 3;  // renameat, renameat2, linkat
    }
};
