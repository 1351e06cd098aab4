#pragma once
// The three ERP databases as the product's first chain run leaves new ones, built on embedded files
// by the product's own creation and chain: once per suite run by a CTest fixture into the folder
// TV_ERP_PRONTO names, or once per process when a program runs alone. Tests that need a built
// schema on the server put them in place of databases the server has created, instead of building
// it over the server again; the chain tests over the server build it from empty.
#include <QString>
#include <functional>

namespace TestErp {

// The folder (with its closing '/') of ERP.FDB, ERPIMG.FDB and ERPLOG.FDB as built, the process's own.
QString EsquemaPronto();
// Builds them into `pasta`, replacing what is there (the suite's fixture); `antesDeTrocar` runs when
// the new ones are whole and not yet in place of the old.
void ConstroiEsquemaPronto(const QString &pasta, const std::function<void()> &antesDeTrocar = {});
// Puts the built database whose name ends the file's name (ERP.FDB, ERPIMG.FDB or ERPLOG.FDB) in
// place of a database ("host/port:path") that the server created and no attachment holds; the file
// keeps its owner, the server's user.
void PoeEsquemaPronto(const QString &conexao);

}  // namespace TestErp
