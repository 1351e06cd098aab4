/*
 * Prepares the databases and application state that tests of the mail reader run on, and gives
 * them helpers to seed and inspect messages. SetUp builds the schema once per program, then
 * rewrites the company and user rows for each test and installs a fake tray that the test can
 * watch. The Semeia family inserts CORREIO rows through the log connection. Carrega copies chosen
 * rows into a reader's own dataset, and Controles lists the numbers that dataset holds. TearDown
 * withdraws the global hooks before the base fixture shuts down.
 */
#include "CorreioAppFixture.h"

#include "Rtl.DateTime.h"
#include "U_FUNCOES.Banco.h"
#include "UCORREIOVER.h"
#include "UComandoSQL.h"
#include "u_DmLog.h"

namespace {

// Made once per program, beside the fixture's own tables.
bool &Completo()
{
    static bool c = false;
    return c;
}

// The notifier handed to the window, owned by it, seen by the test.
class TBandejaRepassada : public Ui::ITrayNotifier {
public:
    explicit TBandejaRepassada(std::shared_ptr<TBandejaFalsa> b) : F(std::move(b))
    {
        // OnClick is looked up when the click arrives, not here, so a handler the window assigns
        // after construction is still reached, and a click with no handler does nothing.
        F->OnClick = [this] { if (OnClick) OnClick(); };
        F->OnBalloonClick = [this] { if (OnBalloonClick) OnBalloonClick(); };
    }
    bool Available() const override { return F->Available(); }
    void SetVisible(bool v) override { F->SetVisible(v); }
    bool Visible() const override { return F->Visible(); }
    void SetIcon(const QIcon &i) override { F->SetIcon(i); }
    void SetToolTip(const QString &t) override { F->SetToolTip(t); }
    void ShowBalloon(const QString &a, const QString &b, Ui::TBalloonIcon i) override { F->ShowBalloon(a, b, i); }

private:
    // Shared with the fixture: the window may destroy its notifier while the test goes on reading
    // what the fake recorded.
    std::shared_ptr<TBandejaFalsa> F;
};

}  // namespace

void CorreioAppTest::SetUp()
{
    MailErpTest::SetUp();
    // A fatal failure in the base SetUp only returns from that call, so without this test the code
    // below would go on with a server that may not be ready.
    if (HasFatalFailure()) return;
    if (!Completo()) {
        TestFb::CreateDatabase(Servidor->Connection(PastaErp() + QStringLiteral("ERPIMG.FDB")), Servidor->Password);
        Principal({QStringLiteral("CREATE TABLE PAR (DATACONTROLEVERSAO DATE)"),
                   QStringLiteral("CREATE TABLE EMP (CODIGO INTEGER NOT NULL, NOMERAZAO VARCHAR(60), NOMEFANTASIA VARCHAR(40), "
                                  "LOGRADOURO VARCHAR(40), NUMERO VARCHAR(10), BAIRRO VARCHAR(60), CIDADE VARCHAR(30), "
                                  "CIDCODIGO INTEGER, UF VARCHAR(02), CEP VARCHAR(09), DDD VARCHAR(02), TELEFONE1 VARCHAR(11), "
                                  "DDD2 VARCHAR(02), TELEFONE2 VARCHAR(11), EMAIL VARCHAR(100), CNPJ VARCHAR(18), IE VARCHAR(20), "
                                  "IM VARCHAR(15), CNAE VARCHAR(07), CRT VARCHAR(01))")});
        // An update of this title fails: the way to make acknowledging or postponing fail.
        Log({QStringLiteral("CREATE TRIGGER CORREIO_FALHA_ALTERA FOR CORREIO ACTIVE BEFORE UPDATE POSITION 1 AS BEGIN "
                            "IF (NEW.TITULO = 'FALHA') THEN EXCEPTION E_CORREIO_FALHA; END")});
        // Set last, so the flag stays false if one of the statements above throws.
        Completo() = true;
    }
    Principal({QStringLiteral("DELETE FROM PAR"), QStringLiteral("DELETE FROM EMP"),
               QStringLiteral("INSERT INTO PAR (DATACONTROLEVERSAO) VALUES ('2020-01-01')"),
               QStringLiteral("INSERT INTO EMP (CODIGO, NOMERAZAO, NOMEFANTASIA, CNPJ, CRT, IE, IM, CNAE, LOGRADOURO, NUMERO, "
                              "BAIRRO, CEP, CIDADE, CIDCODIGO, UF, DDD, TELEFONE1, TELEFONE2, EMAIL) VALUES (1, 'QUVA PECAS LTDA', "
                              "'QUVA', '12.345.678/0001-90', '3', '123', '456', '4530701', 'RUA A', '10', 'CENTRO', '01000-000', "
                              "'SAO PAULO', 3550308, 'SP', '11', '33334444', '55556666', 'quva@example.com')"),
               QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, SENHA, STATUS) VALUES (1, 1, 'ANA', 'G1', "
                              "'Ab \"c1', 'ATIVO')"),
               QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, SENHA, STATUS) VALUES (2, 1, 'BETO', 'G1', "
                              "'x', 'ATIVO')")});
    TVariaveis &v = Variaveis();
    // The same date as the DATACONTROLEVERSAO stored in PAR above; change the two together.
    v.VersaoSistema = QStringLiteral("01/01/2020");
    v.SenhaUsuario = Senha();
    v.AreaTrabalho = QStringLiteral("001");
    // Joined without a separator, so CaminhoBanco has to bring its own, and both parts must be set
    // by now.
    v.ConexaoBanco = v.CaminhoBanco + v.BancoDados;
    Bandeja = std::make_shared<TBandejaFalsa>();
    // Each call makes a new wrapper around the one fake of this test. The lambda holds the
    // fixture's pointer, so it must not outlive the fixture.
    Ui::SetTrayFactory([this] { return std::make_unique<TBandejaRepassada>(Bandeja); });
}

void CorreioAppTest::TearDown()
{
    // The factory is global and still points at this fixture; left in place, a later window would
    // call into a destroyed object.
    Ui::SetTrayFactory({});
    DefineComposicaoCorreio(nullptr);
    MailErpTest::TearDown();
}

// The row is sent with CONTROLE 0 and RETURNING brings back the number actually stored, so one
// assigned by a trigger reaches the caller.
int CorreioAppTest::Semeia(const TMensagemTeste &m)
{
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(Variaveis().BancoLog));
    cmd->Add(QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, TITULO, DATA, HORA, PRIORIDADE, PROVERDATAHORA, "
                            "QTDEVEZESIGNOROU, OBSERVACOES, OBSERVACOES2, DEUSRNOME, PARAUSRNOME, USUARIO, IDLIDA, EXPIRADO) "
                            "VALUES (1, 0, :TITULO, '2026-03-16', '15:51:16', :PRIORIDADE, "
                            "DATEADD(:MINUTOS MINUTE TO CURRENT_TIMESTAMP), :IGNOROU, :TEXTO, :RICO, :USUARIO, :PARA, :USUARIO2, "
                            ":IDLIDA, :EXPIRADO) RETURNING CONTROLE"));
    Fb::TFbParams &p = cmd->Params();
    p.ParamByName(QStringLiteral("TITULO")).SetAsString(m.Titulo);
    p.ParamByName(QStringLiteral("PRIORIDADE")).SetAsString(m.Prioridade);
    // Counted from the server's clock: 10 puts the reminder ten minutes ahead, -5 five minutes in
    // the past. DATA and HORA stay fixed.
    p.ParamByName(QStringLiteral("MINUTOS")).SetAsInteger(m.MinutosAteAviso);
    p.ParamByName(QStringLiteral("IGNOROU")).SetAsInteger(m.Ignorou);
    p.ParamByName(QStringLiteral("TEXTO")).SetAsString(m.Texto);
    // An empty Rico is stored as NULL, not as an empty blob; Expirado below follows the same rule.
    if (m.Rico.isEmpty()) p.ParamByName(QStringLiteral("RICO")).Clear();
    else p.ParamByName(QStringLiteral("RICO")).SetAsBlob(m.Rico);
    p.ParamByName(QStringLiteral("USUARIO")).SetAsString(m.Usuario);
    p.ParamByName(QStringLiteral("PARA")).SetAsString(m.Para);
    p.ParamByName(QStringLiteral("USUARIO2")).SetAsString(m.Usuario);
    p.ParamByName(QStringLiteral("IDLIDA")).SetAsString(m.IdLida);
    if (m.Expirado.isEmpty()) p.ParamByName(QStringLiteral("EXPIRADO")).Clear();
    else p.ParamByName(QStringLiteral("EXPIRADO")).SetAsString(m.Expirado);
    // Opened like a query because RETURNING yields a row to read.
    cmd->Open(true);
    return cmd->DataSet()->Fields(0).AsInteger();
}

void CorreioAppTest::SemeiaVarias(int quantidade, const TMensagemTeste &m)
{
    for (int i = 0; i < quantidade; ++i) Semeia(m);
}

int CorreioAppTest::Semeia(const QString &titulo, const QString &texto)
{
    TMensagemTeste m;
    m.Titulo = titulo;
    m.Texto = texto;
    return Semeia(m);
}

// Each row departs from the default message in a single field, the first in its read mark and the
// second in its recipient, so each exercises one condition alone.
void CorreioAppTest::SemeiaLidaEDeOutro()
{
    TMensagemTeste lida;
    lida.IdLida = QStringLiteral("LIDA");
    Semeia(lida);
    TMensagemTeste outra;
    outra.Para = QStringLiteral("BETO");
    Semeia(outra);
}

std::vector<int> CorreioAppTest::Controles(TFCORREIOVER &leitor)
{
    std::vector<int> r;
    TDataSet c;
    // Walking a clone leaves the reader's own current record where it was.
    c.CloneCursor(leitor.CORREIOCDS, true);
    for (c.First(); !c.Eof(); c.Next()) r.push_back(c.FieldByName(QStringLiteral("CONTROLE")).AsInteger());
    return r;
}

void CorreioAppTest::Carrega(TFCORREIOVER &leitor, const QString &condicao) const
{
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(Variaveis().BancoLog));
    // The condition is pasted in as SQL and cannot be empty; "1 = 1" takes every row. CORREIOCDS
    // is not emptied first.
    cmd->Add(QStringLiteral("SELECT * FROM CORREIO WHERE ") + condicao + QStringLiteral(" ORDER BY CONTROLE")).Open(true);
    TDataSet &ds = *cmd->DataSet();
    for (ds.First(); !ds.Eof(); ds.Next()) ClonaRegistro(ds, leitor.CORREIOCDS);
    leitor.CORREIOCDS.First();
}

QString CorreioAppTest::UmValorLog(const QString &sql) const
{
    const auto v = ColunaLog(sql);
    // The marker tells a query without rows from one whose first value is empty; rows after the
    // first are ignored.
    return v.empty() ? QStringLiteral("<nenhuma linha>") : v.front();
}
