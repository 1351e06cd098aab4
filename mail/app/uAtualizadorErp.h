#pragma once
// The ERP schema updater as the start-up calls it: over the three databases of the configuration,
// with the administrator's credentials of the settings, the splash's status line, the SQL log and
// the program's message dialog.
#include "ErpAtualizador.h"
#include "ErpSchema.Db.Dados.h"
#include "U_ARQUIVOS.Objetos.h"
#include "uAtualizadorEsquema.h"
#include <functional>
#include <memory>

class TAtualizadorErpPrograma : public IAtualizadorEsquema {
public:
    TAtualizadorErpPrograma();
    ~TAtualizadorErpPrograma() override;

    TCriacaoBanco CriaBanco(const QString &caminho, const QString &nomeBanco, bool semEscritaForcada) override;
    void LigaEscritaForcada(const QString &caminho, const QString &nomeBanco, int tempoLimiteS) override;
    void DesligaEscritaForcada(const QString &caminho, const QString &nomeBanco) override;
    TEstadoBancoCriado ExaminaBanco(const QString &caminho, const QString &nomeBanco) override;
    void MostraSplash() override;
    void VERIFICA_TABELAS1() override;
    void CRIA_REGISTROS_PADROES() override;
    bool CriaUsuariosPadrao() override;

    // The connection text of a database name: the configured location, on this machine's server
    // when it names no host (as the data layer connects).
    static QString TextoConexao(const QString &caminho, const QString &nome);

private:
    void Prepara();
    void Fecha();

    std::unique_ptr<ErpSchema::TErpBancoDados> FBanco;
    std::unique_ptr<TF_ARQUIVOS> FArq;
    std::unique_ptr<TVerificaObjetos> FObjetos;
    std::unique_ptr<ErpSchema::TAtualizadorErp> FDriver;
};

// The date of this build of the program ("DD/MM/YYYY"), compiled in: a file's time changes with
// every copy or package, a version does not.
QString VersaoCompilada();
