#pragma once
// One row of a table test on its own: the row's name traced on every failure in it, and an exception
// it throws, or a fatal assertion in it, ends that row only. The rows after it still run and report.
//
//     for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
//         ...
//     });
#include <gtest/gtest.h>

#include <exception>
#include <utility>

namespace TestLinha {

template <class Nome, class Corpo>
void Rodar(const Nome &nome, Corpo &&corpo)
{
    SCOPED_TRACE(nome);
    try {
        std::forward<Corpo>(corpo)();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "a linha lançou: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "a linha lançou uma exceção sem mensagem";
    }
}

}  // namespace TestLinha
