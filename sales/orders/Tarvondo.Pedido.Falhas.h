#pragma once
// Failures of the order services raised again under a prefix of their own.
#include "Rtl.Exception.h"

#include <exception>
#include <type_traits>

// The message of any failure: the user text of ours, else what the library said.
inline QString MensagemFalha(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e)) return ex->Message();
    return QString::fromUtf8(e.what());
}

// Runs aOperacao; any failure comes back as Exception(aPrefixo + its message).
template <typename F>
auto ComPrefixo(const QString &aPrefixo, F &&aOperacao) -> std::invoke_result_t<F &>
{
    try {
        return aOperacao();
    } catch (const std::exception &e) {
        throw Exception(aPrefixo + MensagemFalha(e));
    }
}

// A message that ends a sentence, so that another can follow it.
inline QString ComPonto(const QString &aTexto)
{
    return aTexto.endsWith(QLatin1Char('.')) ? aTexto : aTexto + QLatin1Char('.');
}
