/*
 * Returns the build stamp compiled in through TV_BUILD_STAMP as a 64-bit integer.
 */
#include "Tarvondo.AtualizacaoAplicacao.h"

int64_t VersaoCompilada() { return TV_BUILD_STAMP; }
