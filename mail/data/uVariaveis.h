#pragma once
// The state of the running mail program: one process-wide record, read and written on the main
// thread only (nothing locks it). Texts start empty and numbers at zero, except ChaveSenha (from
// the settings, AjustesBanco) and VersaoSistema (the version date the main block gives), which are
// set when the record is first reached and by Limpa().
#include "Rtl.DateTime.h"
#include <QString>
#include <cstdint>
#include <vector>

enum class TEstiloFonte { teNegrito, teItalico, teSubLinha };
using TArrayEstiloFonte = std::vector<TEstiloFonte>;
enum class TAlinhamentoTexto { taEsquerda, taDireita, taCentro };
enum class TOrigemCall {
    ocNone, ocFDENF, ocFCADLOC, ocFNFE, ocFMVS, ocFPRO, ocFMVERIE, ocFCONSPRECO, ocFMVE,
    ocFMVEPROCC, ocFNFEPROCC, ocFramApl,
};

// A copy of the company row, taken at start-up.
struct TDadosEmpresa {
    QString NOMERAZAO, NOMEFANTASIA, CNPJ, CRT, IE, IM, CNAE, LOGRADOURO, NUMERO, BAIRRO, CEP,
        CIDADE, CIDCODIGO, UF, DDD, TELEFONE1, DDD2, TELEFONE2, EMAIL;
};

// A pending supervisor authorisation request; only the start-up and the authorisation forms use it.
struct TSolicitacaoAutorizacao {
    QString Mensagem;       // the texts of the request
    QString Justificativa;
    QString Operacao;       // the operation's name
    QString ChaveOrigem;    // key of the record the request is about
    TOrigemCall Origem = TOrigemCall::ocNone;
    TDateTime DataHora = 0;
    bool Pendente = false;
    bool Autorizada = false;
    QString Autorizador;
};

struct TVariaveis {
    // Command line
    QString CodigoEmpresa;
    QString NomeUsuario;
    QString SenhaUsuario;  // a secret: never logged or shown
    QString GrupoUsuario;
    QString AreaTrabalho;
    QString ConexaoBanco;

    // CONFIG.INI and what is derived from it
    QString Terminal;
    QString BancoDados;
    QString CaminhoBanco;
    QString ServidorBanco;
    int PortaBanco = 0;
    QString PastaBanco;
    QString PastaServidor;
    QString PastaTemp;
    QString BancoImagens;
    QString BancoLog;
    QString GravaLog;
    int SleepCorreio = 0;

    QString VersaoSistema;        // the program's version date, "DD/MM/YYYY"
    int64_t LinhasAfetadas = 0;   // rows of the last executed statement; 0 while one runs
    QString ChaveSenha;           // key of the password scrambler (a setting; a secret: never logged)
    bool InicializacaoConcluida = false;
    TDadosEmpresa DadosEmpresa;
    TSolicitacaoAutorizacao Autorizacao;

    // Back to the state at process start: ChaveSenha from the settings, VersaoSistema the date given
    // to DefineVersaoSistema.
    void Limpa();
};

// The one record of the process.
TVariaveis &Variaveis();

// The program's version date ("DD/MM/YYYY"), given by the main block from the build before anything
// else: the record holds it from then on, and Limpa() keeps it. A file's time changes with every
// copy, which would run the schema check again. Until it is given (or given empty), the date of the
// program's file stands in.
void DefineVersaoSistema(const QString &versao);

// The last-write date of the running program's file in local time as "DD/MM/YYYY"; "30/12/1899"
// when it cannot be read.
QString DataArquivoPrograma();
