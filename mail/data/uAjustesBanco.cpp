#include "uAjustesBanco.h"

#include "Rtl.IniFiles.h"
#include "uVariaveis.h"
#include <QDir>

QString TAjustesBanco::Pasta() const { return PastaTrabalho.isEmpty() ? QDir::currentPath() : PastaTrabalho; }

TAjustesBanco &AjustesBanco()
{
    static TAjustesBanco a;
    return a;
}

void CarregaAjustesBanco(const QString &arquivo)
{
    const TIniFile ini(arquivo);
    const QString secao = QStringLiteral("Banco");
    TAjustesBanco &a = AjustesBanco();
    a.SenhaAdministrador = ini.ReadString(secao, QStringLiteral("SenhaAdministrador"), a.SenhaAdministrador);
    a.ChaveSenha = ini.ReadString(secao, QStringLiteral("ChaveSenha"), a.ChaveSenha);
    Variaveis().ChaveSenha = a.ChaveSenha;
    a.TempoLimiteServidorMs = ini.ReadInteger(secao, QStringLiteral("TempoLimiteServidor"), a.TempoLimiteServidorMs);
}
