// Prints the folders the suite named in its environment, one a line, for the script to compare with
// the ones it made; keeps a block no pointer reaches (leak checks on: the suppressions must hold).
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

__attribute__((noinline)) void *CaminhosGuardado(std::size_t n) { return std::malloc(n); }
void *volatile guardado;

int main()
{
    guardado = CaminhosGuardado(64);
    guardado = nullptr;
    for (const char *nome : {"TV_SOURCE_DIR", "TV_BINARY_DIR"}) {
        const char *valor = std::getenv(nome);
        std::printf("%s=%s\n", nome, valor ? valor : "(none)");
    }
    return 0;
}
