#pragma once
// A full disk for this process: no file it writes may grow past `limite` bytes while the object
// lives. A write past the limit fails with EFBIG (its signal ignored), as on a disk that filled up.
// Output that goes to a file meets the limit too: a failure's message is best checked after it.
#include <csignal>
#include <sys/resource.h>

class TDiscoCheio {
public:
    explicit TDiscoCheio(rlim_t limite)
    {
        FSinal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FAnterior);
        rlimit r = FAnterior;
        r.rlim_cur = limite;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~TDiscoCheio()
    {
        ::setrlimit(RLIMIT_FSIZE, &FAnterior);
        std::signal(SIGXFSZ, FSinal);
    }
    TDiscoCheio(const TDiscoCheio &) = delete;
    TDiscoCheio &operator=(const TDiscoCheio &) = delete;

private:
    rlimit FAnterior{};
    void (*FSinal)(int) = nullptr;
};
