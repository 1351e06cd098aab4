/*
 * Reads the settings row of a report from CFGREL and turns it into a configuration object, writing
 * a row of defaults first when the report has none. ObterConfiguracao does the lookup, the insert
 * and the second lookup under one transaction guard and hands the current row to
 * MontarConfiguracao. The row supplies layout, printer and preview settings, while company, user
 * and system version are taken from the session at the time of the call.
 */
#include "Tarvondo.Relatorio.Configuracao.DAOFirebird.h"

#include "Ds.DataSet.h"
#include "Infra.DBEngine.Transaction.h"
#include "Infra.QueryEngine.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Sessao.h"

// The DAO keeps a reference to aSessao, so the session must outlive the pointer returned here.
IConfiguracaoRelatorioDAOPtr TConfigurcaoRelatorioDAOFirebird::New(TDadosSessao &aSessao)
{
    return std::make_shared<TConfigurcaoRelatorioDAOFirebird>(aSessao);
}

std::unique_ptr<TConfiguracaoRelatorio> TConfigurcaoRelatorioDAOFirebird::ObterConfiguracao(
    const QString &aDescricao, const TConfigPadrao &aPadrao)
{
    TDbEngineAbstract *engine = FSessao.RepositorioLocal();
    TTransactionGuard transacao(engine);
    IQueryEnginePtr query = TQueryEngine::New(engine);
    // Used before and after the insert: Reset clears the statement, so text and parameter are set
    // again on each call.
    auto selecionar = [&] {
        query->Reset().Add(QStringLiteral("SELECT * FROM CFGREL")).Add(QStringLiteral("WHERE DESCRICAO = :pDescricao"));
        query->Params().ParamByName(QStringLiteral("pDescricao")).SetAsString(aDescricao);
        query->Open();
    };
    selecionar();
    if (query->DataSet().RecordCount() <= 0) {
        IQueryEnginePtr insert = TQueryEngine::New(engine);
        insert->Reset()
            .Add(QStringLiteral("INSERT INTO CFGREL"))
            .Add(QStringLiteral("(DESCRICAO,TAMANHOPAPEL,MARGEM,TAMANHOFONTE,ORIENTACAO,EXIBEDATAHORA,EXIBELOGO,"))
            .Add(QStringLiteral("EXIBECABECEMP,EXIBENRPAG,EXIBENOMEREL,EXIBEUSUARIO,OCULTAPREVIA,CORFONTE)"))
            .Add(QStringLiteral("VALUES("))
            .Add(QStringLiteral(":pDESCRICAO, :pTAMANHOPAPEL, :pMARGEM, :pTAMANHOFONTE, :pORIENTACAO, :pEXIBEDATAHORA, :pEXIBELOGO,"))
            .Add(QStringLiteral(" :pEXIBECABECEMP, :pEXIBENRPAG, :pEXIBENOMEREL, :pEXIBEUSUARIO, :pOCULTAPREVIA, :pCORFONTE)"));
        auto texto = [&](const char *nome, const QString &valor) {
            insert->Params().ParamByName(QString::fromLatin1(nome)).SetAsString(valor);
        };
        const QString sim = QStringLiteral("SIM");
        texto("pDESCRICAO", aDescricao);
        texto("pTAMANHOPAPEL", aPadrao.TamanhoPapel);
        texto("pMARGEM", QStringLiteral("1"));
        // The size is stored as text: a default of 7 goes in as "7" and comes back through numero
        // in MontarConfiguracao.
        texto("pTAMANHOFONTE", QString::number(aPadrao.TamanhoFonte));
        texto("pORIENTACAO", aPadrao.Orientacao == TOrientacaoPapel::Retrato ? QStringLiteral("RETRATO")
                                                                            : QStringLiteral("PAISAGEM"));
        for (const char *p : {"pEXIBEDATAHORA", "pEXIBELOGO", "pEXIBECABECEMP", "pEXIBENRPAG", "pEXIBENOMEREL",
                              "pEXIBEUSUARIO"})
            texto(p, sim);
        texto("pOCULTAPREVIA", QStringLiteral("NAO"));
        texto("pCORFONTE", QStringLiteral("PRETO"));
        insert->Exec(false);
        // Reading the new row back gives a first print the same path as later ones and brings the
        // columns the INSERT leaves out, such as LOCALIMP and QTDECOPIAS, as the database filled
        // them.
        selecionar();
    }
    std::unique_ptr<TConfiguracaoRelatorio> resultado;
    // With still no row the result stays null, and the caller has to check for it.
    if (query->DataSet().RecordCount() > 0) {
        query->DataSet().First();
        resultado = MontarConfiguracao(query->DataSet());
    }
    // The commit waits until MontarConfiguracao has finished reading fields from the open data
    // set.
    transacao.Commit();
    return resultado;
}

std::unique_ptr<TConfiguracaoRelatorio> TConfigurcaoRelatorioDAOFirebird::MontarConfiguracao(const TDataSet &aDados)
{
    // A null column reads as empty text, which gives each setting below a defined value.
    auto texto = [&](const char *nome) {
        const TField &f = aDados.FieldByName(QString::fromLatin1(nome));
        return f.IsNull() ? QString() : f.AsString();
    };
    // The match is exact: null, "NAO" and "sim" in small letters count as false.
    auto sim = [&](const char *nome) { return texto(nome) == QLatin1String("SIM"); };
    // Numbers kept as text, written by this program as whole numbers; read with the fixed settings.
    auto numero = [&](const char *nome) {
        const QString t = Rtl::Trim(texto(nome));
        // Blank text gives 0 and never reaches StrToFloat.
        return t.isEmpty() ? 0.0 : Rtl::StrToFloat(t);
    };

    auto c = std::make_unique<TConfiguracaoRelatorio>();
    c->SetDescricao(texto("DESCRICAO"));
    c->SetTamanhoPapel(texto("TAMANHOPAPEL"));
    c->SetMargem(numero("MARGEM"));
    c->SetTamanhoFonte(numero("TAMANHOFONTE"));
    c->SetImpressora(texto("LOCALIMP"));
    // Anything other than PAISAGEM, a null included, means portrait.
    c->SetOrientacao(texto("ORIENTACAO") == QLatin1String("PAISAGEM") ? TOrientacaoPapel::Paisagem
                                                                      : TOrientacaoPapel::Retrato);
    c->SetExibirDataHora(sim("EXIBEDATAHORA"));
    c->SetExibirLogotipo(sim("EXIBELOGO"));
    c->SetExibirCabecalhoEmpresa(sim("EXIBECABECEMP"));
    c->SetExibirUsuario(sim("EXIBEUSUARIO"));
    c->SetOcultarPrevia(sim("OCULTAPREVIA"));
    c->SetExibirNrPagina(sim("EXIBENRPAG"));
    c->SetCorFonte(texto("CORFONTE"));
    c->SetExibirNomeRelatorio(sim("EXIBENOMEREL"));
    // These two columns hold prohibitions, so the flag is turned round: a null allows printing and
    // saving, while a null in the two ENVIAR columns below denies sending.
    c->SetPermiteImprimirPreview(!sim("NAOIMPPREV"));
    c->SetPermiteSalvarPreview(!sim("NAOSALVARPREV"));
    c->SetPermiteEnviarEmailPreview(sim("ENVIAREMAILPREV"));
    c->SetPermiteEnviarWhatsAppPreview(sim("ENVIARWHATSAPPPREV"));
    const TField &copias = aDados.FieldByName(QStringLiteral("QTDECOPIAS"));
    c->SetCopias(static_cast<unsigned short>(copias.IsNull() ? 0 : copias.AsInteger()));

    // From here on the values come from the session and not from the row, so a change in the
    // company data shows on the next print without touching CFGREL.
    c->SetVersaoSistema(FSessao.DadosSistema().Versao());
    c->SetNomeUsuario(FSessao.Usuario().Nome());
    const TDadosSessao::TDadosEmpresa &e = FSessao.Empresa();
    TConfiguracaoRelatorio::TDadosEmpresa &d = c->Empresa();
    d.SetLogotipo(e.LogotipoEmpresa());
    d.SetRazaoSocial(e.RazaoSocial());
    d.SetCnpj(e.EmpCNPJ());
    d.SetInscricaoEstadual(e.EmpIE());
    d.SetLogradouro(e.EmpLogradouro());
    d.SetNumero(e.EmpNumero());
    d.SetBairro(e.EmpBairro());
    d.SetCep(e.EmpCEP());
    d.SetCidade(e.EmpCidade());
    d.SetUF(e.EmpUF());
    d.SetDDD1(e.EmpDDD());
    d.SetTelefone1(e.EmpTelefone1());
    d.SetDDD2(e.EmpDDD2());
    d.SetTelefone2(e.EmpTelefone2());
    d.SetEmail(e.EmpEmail());
    return c;
}
