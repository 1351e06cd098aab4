#include "SchemaFixture.h"
#include <QFileInfo>

using namespace ErpSchema;

std::unique_ptr<Fb::TFbConnection> AbreConexao(const QString &conn, const QString &senha) {
    Fb::TFbConnectOptions o;
    o.Database = conn;
    o.UserName = QStringLiteral("SYSDBA");
    o.Password = senha;
    return std::make_unique<Fb::TFbConnection>(o);
}

QString DescreveTipo(const TTipoCatalogo &t) {
    return t.Texto() + (t.NotNull ? QStringLiteral(" NOT NULL") : QString());
}

TCatalogoTeste LeCatalogoTeste(const QString &conn, const QString &senha) {
    auto c = AbreConexao(conn, senha);
    const auto r = c->OpenQuery(QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
        "F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, RF.RDB$NULL_FLAG "
        "FROM RDB$RELATIONS R JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE R.RDB$SYSTEM_FLAG = 0"));
    TCatalogoTeste cat;
    auto n = [](const Fb::TFbValue &v) { return v.IsNull() ? 0 : int(v.AsInt64()); };
    for (const auto &row : r.Rows) {
        TTipoCatalogo t;
        t.FieldType = n(row[2]);
        t.SubType = n(row[3]);
        t.Length = (t.FieldType == 37 || t.FieldType == 14) ? n(row[4]) : 0;
        t.Precision = n(row[5]);
        t.Scale = -n(row[6]);
        t.NotNull = n(row[7]) == 1;
        if (t.FieldType == 261 || (t.SubType == 0 && t.FieldType != 37)) t.Precision = 0;
        cat[row[0].AsString() + QLatin1Char('.') + row[1].AsString()] = DescreveTipo(t);
    }
    return cat;
}

QStringList Diferencas(const TCatalogoTeste &a, const TCatalogoTeste &b) {
    QStringList d;
    for (const auto &[k, v] : a) {
        const auto it = b.find(k);
        if (it == b.end()) d.append(k + QStringLiteral(": ") + v + QStringLiteral(" | -"));
        else if (it->second != v) d.append(k + QStringLiteral(": ") + v + QStringLiteral(" | ") + it->second);
    }
    for (const auto &[k, v] : b)
        if (!a.count(k)) d.append(k + QStringLiteral(": - | ") + v);
    return d;
}

TCatalogoTeste CatalogoEsperado(TBanco banco, bool comAdicoes) {
    TCatalogoTeste cat;
    for (const auto &t : ErpTabelas()) {
        if (t.Banco != banco) continue;
        for (const auto &c : t.Colunas) {
            auto tipo = TipoDoTexto(c.Tipo);
            if (tipo.SubType == 0 && tipo.FieldType != 37) tipo.Precision = 0;
            cat[t.Nome + QLatin1Char('.') + NomeCatalogo(c.Nome)] = DescreveTipo(tipo);
        }
        if (!comAdicoes) continue;
        for (const auto &v : t.Verificacoes) {
            const QString k = t.Nome + QLatin1Char('.') + NomeCatalogo(v.Coluna);
            if (v.Tipo != TTipoVerificacao::Adiciona || cat.count(k)) continue;
            cat[k] = DescreveTipo(TipoDoTexto(v.TipoTexto));
        }
    }
    return cat;
}

void SchemaTest::SetUp() {
    TempDirTest::SetUp();
    if (FServidor) {
        const auto s = TestFb::RunningServer();
        if (!s) GTEST_SKIP() << "no loopback server";
        const QString base = s->Root + QStringLiteral("/data/") + QFileInfo(TempPath()).fileName();
        FBancos = {s->Connection(base + QStringLiteral("ERP.FDB")), s->Connection(base + QStringLiteral("ERPIMG.FDB")),
                   s->Connection(base + QStringLiteral("ERPLOG.FDB")), s->Password};
    } else {
        FBancos = {TempFile(QStringLiteral("ERP.FDB")), TempFile(QStringLiteral("ERPIMG.FDB")),
                   TempFile(QStringLiteral("ERPLOG.FDB")), {}};
    }
    for (const auto &b : {FBancos.Principal, FBancos.Imagens, FBancos.Log}) TestFb::CreateDatabase(b, FBancos.Senha);
}

void SchemaTest::TearDown() {
    FArq.reset();
    FBanco.reset();
    FReal.reset();
    if (FServidor && !FBancos.Principal.isEmpty()) {
        for (const auto &b : {FBancos.Principal, FBancos.Imagens, FBancos.Log}) {
            try {
                auto c = AbreConexao(b, FBancos.Senha);
                c->Open();
                c->ExecSQL(QStringLiteral("DROP DATABASE"));
            } catch (...) {
            }
        }
    }
}

QString SchemaTest::Conn(TBanco banco) const {
    return banco == TBanco::Principal ? FBancos.Principal : banco == TBanco::Imagens ? FBancos.Imagens : FBancos.Log;
}

TF_ARQUIVOS &SchemaTest::Novo() {
    FArq.reset();
    FBanco.reset();
    FReal.reset();
    const QString senha = FBancos.Senha;
    FReal = std::make_unique<TErpBancoFb>(TErpBancoFb::TBancos{FBancos.Principal, FBancos.Imagens, FBancos.Log},
                                          [senha](const QString &nome) { return AbreConexao(nome, senha); });
    FBanco = std::make_unique<TBancoContado>(*FReal);
    FArq = std::make_unique<TF_ARQUIVOS>(*FBanco);
    FArq->DefineStatus([this](const QString &s) { FStatus.append(s); });
    FArq->DefineCodigoEmpresa(QStringLiteral("1"));
    FStatus.clear();
    return *FArq;
}

void SchemaTest::Exec(TBanco banco, const std::vector<QString> &sql) {
    TestFb::Exec(Conn(banco), sql, FBancos.Senha);
}
