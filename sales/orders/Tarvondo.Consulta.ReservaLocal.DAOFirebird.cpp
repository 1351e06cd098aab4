/*
 * Reads one customer's open local reservations of one product with a single parameterised SELECT
 * on REP and turns each row into an owned model object. The query, the read and the copying run
 * inside NaTransacao, so the list it returns holds plain values and needs neither the cursor nor
 * the transaction afterwards.
 */
#include "Tarvondo.Consulta.ReservaLocal.DAOFirebird.h"

#include "Infra.QueryEngine.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.DAO.Transacao.h"

using Tarvondo::DAO::NaTransacao;
using Tarvondo::DAO::P;

IReservasLocalDAOPtr TReservasLocalDAOFirebird::New(ISessaoRepositorios &aSessao)
{
    return std::make_shared<TReservasLocalDAOFirebird>(aSessao);
}

std::unique_ptr<TReservasLocal> TReservasLocalDAOFirebird::ObterReservas(int aCadCodigo, int aProCodigo)
{
    TDbEngineAbstract *engine = FSessao.RepositorioLocal();
    return NaTransacao(engine, [&] {
        IQueryEnginePtr q = TQueryEngine::New(engine);
        // The inner join fetches the maker's code from PRO, so a reservation whose product has no
        // PRO row is left out of the list.
        q->Reset()
            .Add(QStringLiteral("SELECT REP.*, PRO.PRO_FAB"))
            .Add(QStringLiteral("FROM REP"))
            .Add(QStringLiteral("INNER JOIN PRO ON (PRO.CODIGO = REP.PROCODIGO)"))
            .Add(QStringLiteral("WHERE REP.PROCODIGO = :procodigo"))
            .Add(QStringLiteral("AND REP.CADCODIGO = :cadcodigo"))
            .Add(QStringLiteral("AND REP.STATUS = :status"));
        P(*q, "procodigo").SetAsInteger(aProCodigo);
        P(*q, "cadcodigo").SetAsInteger(aCadCodigo);
        P(*q, "status").SetAsString(QStringLiteral("RESERVADO"));
        q->Open();

        // Made before the loop, so a query without rows still gives a list, whose total is 0, and
        // not a null pointer.
        auto reservas = std::make_unique<TReservasLocal>();
        TDataSet &ds = q->DataSet();
        const auto campo = [&](const char *nome) -> TField & { return ds.FieldByName(QString::fromLatin1(nome)); };
        for (ds.First(); !ds.Eof(); ds.Next()) {
            auto r = std::make_unique<TDadosReservaLocal>();
            r->Controle = campo("CONTROLE").AsInteger();
            r->CadCodigo = campo("CADCODIGO").AsInteger();
            r->VenCodigo = campo("VENCODIGO").AsInteger();
            r->ProCodigo = campo("PROCODIGO").AsInteger();
            r->CodigoFab = campo("PRO_FAB").AsString();
            r->Tipo = campo("TIPO").AsString();
            r->QtdeReservada = campo("QTDERESERVADA").AsFloat();
            reservas->AddReserva(std::move(r));
        }
        return reservas;
    });
}
