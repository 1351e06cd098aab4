/*
 * Builds a message field by field and stores it in the log database, one CORREIO insert per
 * recipient. The setters only fill members and return the object for chaining; nothing is written
 * until Enviar. Enviar splits the recipient lists, reads group members from the main database and,
 * for each user, optionally computes ResourceHash and asks JaEnviado before GravaLinha inserts.
 * The rich body is created on demand, hashed as plain text and stored as RTF.
 */
#include "uCorreio.h"

#include "Rtl.Hash.h"
#include "Rtl.SysUtils.h"
#include "Rtf.Writer.h"
#include "UComandoSQL.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "u_DmLog.h"
#include "uComponentesDB.h"

#include <QFile>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Names of a ";" list; blank names are left out, so that "ANA;" is not a message to nobody.
QStringList Nomes(const QString &lista)
{
    QStringList r;
    for (const QString &n : lista.split(QLatin1Char(';'))) {
        if (!Rtl::Trim(n).isEmpty())
            r << n;
    }
    return r;
}

TdmBase &ModuloLog()
{
    if (!dmLog())
        throw Exception(QStringLiteral("Os módulos de dados não foram criados."));
    return *dmLog();
}

TSQLConnection *Conexao(const QString &banco)
{
    TSQLConnection *c = ModuloLog().GetConnection(banco);
    if (!c)
        throw Exception(QStringLiteral("Banco de dados não configurado: ") + banco);
    if (!c->Connected())
        c->Open();
    return c;
}

// The company code arrives as text and the parameter type follows from its form: "NULL" clears the
// parameter, "12" binds as an integer, and "1.5", which toLongLong rejects, binds as a float.
void DefineEmpresa(Fb::TFbParam &p)
{
    const QString n = FormataNumeroSQL(Variaveis().CodigoEmpresa);
    bool inteiro = false;
    const qlonglong v = n.toLongLong(&inteiro);
    if (n == QLatin1String("NULL"))
        p.Clear();
    else if (inteiro)
        p.SetAsInteger(v);
    else
        p.SetAsFloat(n.toDouble());
}

}  // namespace

QString TextoPrioridade(TPrioridadeCorreio p)
{
    switch (p) {
    case TPrioridadeCorreio::tpAlta:
        return QStringLiteral("ALTA");
    case TPrioridadeCorreio::tpBaixa:
        return QStringLiteral("BAIXA");
    case TPrioridadeCorreio::tpNormal:
        break;
    }
    return QStringLiteral("NORMAL");
}

QString TSvcAppCrypto::MD5(const QString &texto)
{
    // Each UTF-16 unit gives exactly one byte, so the digest depends on the length but not on
    // which accented letter stood there: "AÇO" is hashed as "A?O", the same as "AÉO". Changing
    // this mapping would stop new digests from matching those already in RESOURCEHASH.
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (const QChar c : texto)
        bytes.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    return Rtl::Md5Hex(bytes);
}

QString TSvcAppCrypto::MD5Arquivo(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo ") + AFileName + QStringLiteral(": ") +
                        f.errorString());
    return Rtl::Md5Hex(f.readAll());
}

TCorreio::TCorreio(QWidget *aOwner) : FOwner(aOwner) {}

// Defined here, where QTextDocument is complete: the header only forward-declares it, and deleting
// the document held by the unique_ptr needs the full type.
TCorreio::~TCorreio() = default;

ICorreioPtr TCorreio::New(QWidget *aOwner) { return std::make_shared<TCorreio>(aOwner); }

ICorreio &TCorreio::TituloEx(const QString &AValue)
{
    FTitulo = AValue;
    return *this;
}

ICorreio &TCorreio::PrioridadeEx(TPrioridadeCorreio AValue)
{
    FPrioridade = AValue;
    return *this;
}

ICorreio &TCorreio::DeUsrNomeEx(const QString &AValue)
{
    FDeUsrNome = AValue;
    return *this;
}

ICorreio &TCorreio::ParaUsrNomeEx(const QString &AValue)
{
    FParaUsrNome = AValue;
    return *this;
}

ICorreio &TCorreio::ParaUsrGrupoEx(const QString &AValue)
{
    FParaUsrGrupo = AValue;
    return *this;
}

// Takes ownership and destroys any earlier rich body, so references obtained from Observacoes2
// before this call dangle afterwards. Passing null drops the body, and the next use of
// Observacoes2 makes a fresh one.
ICorreio &TCorreio::Observacao2Ex(std::unique_ptr<QTextDocument> AValue)
{
    FObservacoes2 = std::move(AValue);
    return *this;
}

ICorreio &TCorreio::DataHoraEntregaEx(TDateTime AValue)
{
    FDataHoraEntrega = AValue;
    return *this;
}

ICorreio &TCorreio::AddLinha(const QString &AValue)
{
    FObservacoes << AValue;
    return *this;
}

QTextDocument &TCorreio::Observacoes2()
{
    if (!FObservacoes2) {
        FObservacoes2 = std::make_unique<QTextDocument>();
        FObservacoes2->setDefaultFont(QFont(QStringLiteral("Courier New")));
    }
    return *FObservacoes2;
}

int TCorreio::CountLinhasObs2()
{
    const QTextDocument &d = Observacoes2();
    // An empty QTextDocument still has one block, so blockCount alone would report 1 for no text.
    // Asking for the count also creates the document if there was none.
    return d.isEmpty() ? 0 : d.blockCount();
}

bool TCorreio::TemObservacoes2() const { return FObservacoes2 && !FObservacoes2->isEmpty(); }

ICorreio &TCorreio::AddObservacao2(const QString &aTexto, int aFontSize, TAlinhamentoTexto Alinhamento,
                                   TColor aFontColor, const TArrayEstiloFonte &aFontStyle, const QString &aFontName)
{
    (void)aFontStyle;  // no caller passes one, and the body never applied it
    QTextDocument &d = Observacoes2();
    QString texto = aTexto;
    // Each line end becomes a single character, because the fallback selection below counts
    // positions: "A", CR LF, "B" turns into three characters and three cursor positions.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QTextCursor fim(&d);
    fim.movePosition(QTextCursor::End);
    QTextCharFormat base;
    base.setFontFamilies({QStringLiteral("Courier New")});
    // An empty document already has its first paragraph; a new block there would leave a blank
    // line on top.
    if (!d.isEmpty())
        fim.insertBlock();
    const int inicio = fim.position();
    fim.insertText(texto, base);

    // The first whole-word occurrence in the whole body takes the format, even an earlier one.
    QTextCursor sel = d.find(aTexto, 0, QTextDocument::FindWholeWords);
    // The search ignores case and works inside one paragraph, so a text spanning several lines is
    // not found. The range just inserted is then selected instead, from inicio over the length of
    // the text.
    if (sel.isNull()) {
        sel = QTextCursor(&d);
        sel.setPosition(inicio);
        sel.setPosition(inicio + static_cast<int>(texto.size()), QTextCursor::KeepAnchor);
    }
    QTextCharFormat f;
    f.setFontPointSize(aFontSize);
    f.setForeground(Rtl::ColorToQColor(aFontColor));
    f.setFontFamilies({aFontName});
    sel.mergeCharFormat(f);

    QTextBlockFormat b;
    switch (Alinhamento) {
    case TAlinhamentoTexto::taEsquerda:
        b.setAlignment(Qt::AlignLeft);
        break;
    case TAlinhamentoTexto::taDireita:
        b.setAlignment(Qt::AlignRight);
        break;
    case TAlinhamentoTexto::taCentro:
        b.setAlignment(Qt::AlignHCenter);
        break;
    }
    // Applies to each paragraph the selection touches, so in the fallback case the alignment
    // covers every line of a multi-line text.
    sel.mergeBlockFormat(b);
    return *this;
}

// Priority, delivery time and group are left out, so a message differing only in those counts as
// already sent. The recipient is included, which is why the same content may go to ANA and then to
// BIA. The order of concatenation must stay as it is for stored digests to keep matching.
QString TCorreio::ResourceHash(const QString &paraUsrNome) const
{
    QString texto = FTitulo;
    for (const QString &l : FObservacoes)
        texto += l + QStringLiteral("\r\n");
    texto += FDeUsrNome + paraUsrNome;
    if (TemObservacoes2())
        texto += Rtf::TextoPlano(*FObservacoes2);
    return TSvcAppCrypto::MD5(texto);
}

bool TCorreio::JaEnviado(const QString &hash) const
{
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao(Variaveis().BancoLog));
    cmd->Add(QStringLiteral("SELECT CONTROLE"))
        .Add(QStringLiteral("FROM CORREIO"))
        .Add(QStringLiteral("WHERE EMPCODIGO = :EMPCODIGO"))
        .Add(QStringLiteral("AND RESOURCEHASH = :RESOURCEHASH"));
    cmd->Params().ParamByName(QStringLiteral("EMPCODIGO")).SetAsInteger(Rtl::StrToInt(Variaveis().CodigoEmpresa));
    cmd->Params().ParamByName(QStringLiteral("RESOURCEHASH")).SetAsString(hash);
    cmd->Open(true);
    return !cmd->DataSet()->IsEmpty();
}

// Stores one row for one user; paraUsrGrupo is empty when the user was addressed directly. The
// column list and the VALUES list are built apart, so each optional column needs the same flag and
// the same place in both, and its parameter is set only under that flag.
bool TCorreio::GravaLinha(const QString &paraUsrNome, const QString &paraUsrGrupo, const QString &hash)
{
    const bool grupo = !paraUsrGrupo.isEmpty();
    const bool rico = TemObservacoes2();
    const bool entrega = FDataHoraEntrega > 0;

    // Every value is a parameter: a long body would pass the server's limit on a statement's text.
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao(Variaveis().BancoLog));
    cmd->Add(QStringLiteral("INSERT INTO CORREIO ("))
        .Add(QStringLiteral("EMPCODIGO,"))
        .Add(QStringLiteral("TITULO,"))
        .Add(QStringLiteral("DATA,"))
        .Add(QStringLiteral("HORA,"))
        .Add(QStringLiteral("OBSERVACOES,"));
    if (rico)
        cmd->Add(QStringLiteral("OBSERVACOES2,"));
    cmd->Add(QStringLiteral("DEUSRNOME,")).Add(QStringLiteral("PARAUSRNOME,"));
    if (grupo)
        cmd->Add(QStringLiteral("PARAUSRGRUPO,"));
    cmd->Add(QStringLiteral("PRIORIDADE,"));
    if (entrega)
        cmd->Add(QStringLiteral("PROVERDATAHORA,"));
    cmd->Add(QStringLiteral("IDLIDA,"))
        .Add(QStringLiteral("USUARIO, RESOURCEHASH )"))
        .Add(QStringLiteral("VALUES ("))
        .Add(QStringLiteral(":EMPCODIGO,"))
        .Add(QStringLiteral(":TITULO,"))
        .Add(QStringLiteral(":DATA, "))
        .Add(QStringLiteral(":HORA, "))
        .Add(QStringLiteral(":OBSERVACOES, "));
    if (rico)
        cmd->Add(QStringLiteral(":OBSERVACOES2,"));
    cmd->Add(QStringLiteral(":DEUSRNOME,"));
    if (grupo)
        cmd->Add(QStringLiteral(":PARAUSRNOME, ")).Add(QStringLiteral(":PARAUSRGRUPO,"));
    else
        cmd->Add(QStringLiteral(":PARAUSRNOME,"));
    cmd->Add(QStringLiteral(":PRIORIDADE,"));
    if (entrega)
        cmd->Add(QStringLiteral(":PROVERDATAHORA,"));
    cmd->Add(QStringLiteral(":IDLIDA, ")).Add(QStringLiteral(":USUARIO,")).Add(QStringLiteral(":RESOURCEHASH)"));

    Fb::TFbParams &p = cmd->Params();
    DefineEmpresa(p.ParamByName(QStringLiteral("EMPCODIGO")));
    p.ParamByName(QStringLiteral("TITULO")).SetAsString(FTitulo);
    p.ParamByName(QStringLiteral("DATA")).SetAsDate(Rtl::Date());
    p.ParamByName(QStringLiteral("HORA"))
        .SetAsString(Rtl::FormatDateTime(Rtl::BrazilianFormat().LongTimeFormat, Rtl::Now()));
    QString linhas;
    for (const QString &l : FObservacoes)
        linhas += l + QStringLiteral("\r\n");
    p.ParamByName(QStringLiteral("OBSERVACOES")).SetAsString(linhas);
    if (rico)
        p.ParamByName(QStringLiteral("OBSERVACOES2")).SetAsBlob(Rtf::GravaRtf(*FObservacoes2));
    p.ParamByName(QStringLiteral("DEUSRNOME")).SetAsString(FDeUsrNome);
    p.ParamByName(QStringLiteral("PARAUSRNOME")).SetAsString(paraUsrNome);
    if (grupo)
        p.ParamByName(QStringLiteral("PARAUSRGRUPO")).SetAsString(paraUsrGrupo);
    p.ParamByName(QStringLiteral("PRIORIDADE")).SetAsString(TextoPrioridade(FPrioridade));
    if (entrega)
        p.ParamByName(QStringLiteral("PROVERDATAHORA")).SetAsDateTime(FDataHoraEntrega);
    p.ParamByName(QStringLiteral("IDLIDA")).SetAsString(QStringLiteral("NAO LIDA"));
    p.ParamByName(QStringLiteral("USUARIO")).SetAsString(Variaveis().NomeUsuario);
    p.ParamByName(QStringLiteral("RESOURCEHASH")).SetAsString(hash);

    GravaLogSQL(cmd->SQLCommand());
    cmd->Exec();
    Variaveis().LinhasAfetadas = cmd->RowsAffected();
    return cmd->RowsAffected() >= 1;
}

// Serves group members first, then users named directly. With AUnique a user found in both gets
// only the row carrying the group name; without it, two rows. Returns false without raising when
// there are no recipients or when AUnique skipped them all.
bool TCorreio::Enviar(bool LimparAposEnvio, bool AUnique)
{
    bool resultado = false;
    const QStringList usuarios = Nomes(FParaUsrNome);
    const QStringList grupos = Nomes(FParaUsrGrupo);
    const QString bancoLog = Variaveis().BancoLog;
    TDBXTransactionPtr transacao;
    // Clears both bodies but keeps title, sender and recipients. It runs after a failure too, so a
    // caller that retries with LimparAposEnvio must fill the body again.
    const auto limpa = [&] {
        if (!LimparAposEnvio)
            return;
        FObservacoes.clear();
        if (FObservacoes2)
            FObservacoes2->clear();
    };
    // The check sees the rows this call wrote: a recipient reached twice gets the content once.
    const auto envia = [&](const QString &usuario, const QString &grupo) {
        // Without AUnique the hash stays empty, so such a row is not matched by a later unique
        // send.
        QString hash;
        if (AUnique) {
            hash = ResourceHash(usuario);
            if (JaEnviado(hash))
                return;
        }
        resultado = GravaLinha(usuario, grupo, hash);
    };
    try {
        if (!usuarios.isEmpty() || !grupos.isEmpty()) {
            TdmBase &modulo = ModuloLog();
            // A transaction is started only when none is active on the log database. Otherwise
            // transacao stays null, and commit and rollback are left to whoever opened the active
            // one.
            if (!modulo.TransacaoAtiva(bancoLog))
                transacao = modulo.IniciaTransacao(bancoLog, 0);
            for (const QString &g : grupos) {
                auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, Conexao(Variaveis().BancoDados));
                cmd->Add(QStringLiteral("SELECT USR.NOME"))
                    .Add(QStringLiteral("FROM USR"))
                    .Add(QStringLiteral("WHERE GRUNOME = :GRUNOME"))
                    .Add(QStringLiteral("AND COALESCE(STATUS,'') <> 'INATIVO'"));
                cmd->Params().ParamByName(QStringLiteral("GRUNOME")).SetAsString(g);
                cmd->Open(true);
                QStringList membros;
                TDataSet &ds = *cmd->DataSet();
                for (ds.First(); !ds.Eof(); ds.Next())
                    membros << ds.FieldByName(QStringLiteral("NOME")).AsString();
                for (const QString &u : membros)
                    envia(u, g);
            }
            for (const QString &u : usuarios)
                envia(u, QString());
            if (transacao)
                modulo.CommitTransacao(transacao, bancoLog);
        }
    } catch (const std::exception &e) {
        // The reference taken inside the try is out of scope here, so the module is fetched again.
        // Under a caller's transaction transacao is null and nothing is rolled back.
        if (transacao && dmLog())
            dmLog()->RollbackTransacao(transacao, bancoLog);
        limpa();
        throw Exception(QStringLiteral("Não foi possível enviar correio para esta operação.") + MensagemErro(e) +
                        QStringLiteral("\r\nAguarde alguns instantes e tente novamente."));
    }
    limpa();
    return resultado;
}
