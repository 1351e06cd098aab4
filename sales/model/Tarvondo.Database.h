#pragma once
// TBancoDeDados brings the local file "tarvondo.dat" to the current schema at every start. The
// catalogue is the version: each step asks whether its table, column, type or index is there and
// acts only when it is not, so an up-to-date file only gets catalogue reads and an interrupted run
// resumes at the next start. Every statement commits on its own (no explicit transaction).
#include "Infra.QueryEngine.Contract.h"
#include "Rtl.Exception.h"
#include "Tarvondo.Database.Tabelas.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class TDbEngineAbstract;

// What the builder needs of the session: the flag that makes the next download fetch every
// product again, set when PRO gets a new column.
class ISessaoForcarAtualizacao {
public:
    virtual ~ISessaoForcarAtualizacao() = default;
    virtual void SetForcarAtualizacaoGeralProdutos(bool value) = 0;
};

// The check stopped by its interruption (DefineInterrupcao) before its next catalogue read or statement.
class EVerificacaoInterrompida : public Exception {
    using Exception::Exception;
};

class TBancoDeDados {
public:
    // aBanco is the session's local engine (RepositorioLocal); it must outlive the builder.
    TBancoDeDados(TDbEngineAbstract *aBanco, ISessaoForcarAtualizacao &aSessao);
    // Runs every statement and catalogue read on the given query engine instead of a new one.
    TBancoDeDados(IQueryEnginePtr aQuery, ISessaoForcarAtualizacao &aSessao);
    ~TBancoDeDados();
    TBancoDeDados(const TBancoDeDados &) = delete;
    TBancoDeDados &operator=(const TBancoDeDados &) = delete;

    // Creates what is missing, table steps first, then indexes; raises the first failure unchanged.
    void VerficarBancoDeDados();
    // Told what each catalogue test is about to check ("Verificando tabela PRO...").
    void DefineStatus(std::function<void(const QString &)> aStatus) { FStatus = std::move(aStatus); }
    // Asked before every catalogue read and statement: true stops the check there with
    // EVerificacaoInterrompida. The file stays as the last statement left it, whole, and the next
    // check resumes from there.
    void DefineInterrupcao(std::function<bool()> aInterrompida) { FInterrompida = std::move(aInterrompida); }

private:
    bool ExisteTabela(const QString &tabela);
    bool ExisteCampo(const QString &campo, const QString &tabela);
    bool ExisteIndice(const QString &tabela, const QString &indice);
    bool ConferirTipoCampo(const QString &campo, const QString &tabela, int tamanho, int escala, quint8 tipo);
    void CriarTabelas();
    void CriarIndices();

    void CriarTabela(const Tarvondo::Esquema::TTabela &tabela);
    void AtualizarTabela(const Tarvondo::Esquema::TTabela &tabela);
    void SubstituirLeiauteAntigo(const Tarvondo::Esquema::TTabela &tabela);
    void GarantirLinhaPadrao(const Tarvondo::Esquema::TLinhaPadrao &linha);
    void Executar(const QStringList &linhas);
    bool AbrirTemLinha(const QStringList &linhas);
    void Status(const QString &texto);
    void Continuar();

    ISessaoForcarAtualizacao &FSessao;
    IQueryEnginePtr FQuery;
    std::function<void(const QString &)> FStatus;
    std::function<bool()> FInterrompida;
    // Columns of each table as its last opening showed them; forgotten after every statement the
    // builder runs, since only the builder changes the file while it works.
    std::map<QString, QStringList> FCampos;
};
