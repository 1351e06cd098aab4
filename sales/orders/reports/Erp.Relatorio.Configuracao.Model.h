/*
 * Holds print settings as plain values behind getters and setters, most of them generated by two
 * macros that are undefined after use. The company's data sits in a separate object that the
 * settings own and hand out by reference. No value is checked on the way in.
 */
#pragma once
// The settings of one print: one CFGREL row plus what the session knows of the program, the user
// and the company for the page header.
#include <QString>
#include <memory>

// The numbers are written out, so reordering the names can't change them.
enum class TOrientacaoPapel { Paisagem = 0, Retrato = 1 };

// What a print offers for its first CFGREL row.
struct TConfigPadrao {
    QString TamanhoPapel;
    int TamanhoFonte = 0;
    // Set explicitly because a zeroed value would mean Paisagem.
    TOrientacaoPapel Orientacao = TOrientacaoPapel::Retrato;
};

class TConfiguracaoRelatorio {
public:
    class TDadosEmpresa {
    public:
// Each use ends in "public:", so the next one starts in a public section. The getter returns a
// reference to the field: it shows later changes and is valid only while the object lives.
#define TV_TEXTO(Nome)                                      \
    const QString &Nome() const { return F##Nome; }         \
    void Set##Nome(const QString &value) { F##Nome = value; } \
                                                            \
private:                                                    \
    QString F##Nome;                                        \
                                                            \
public:
        TV_TEXTO(Logotipo)
        TV_TEXTO(RazaoSocial)
        TV_TEXTO(Cnpj)
        TV_TEXTO(InscricaoEstadual)
        TV_TEXTO(Logradouro)
        TV_TEXTO(Numero)
        TV_TEXTO(Bairro)
        TV_TEXTO(Cep)
        TV_TEXTO(Cidade)
        TV_TEXTO(UF)
        TV_TEXTO(DDD1)
        TV_TEXTO(Telefone1)
        TV_TEXTO(DDD2)
        TV_TEXTO(Telefone2)
        TV_TEXTO(Email)
#undef TV_TEXTO
    };

    // Creates the company data at once, so Empresa() can dereference without a null test.
    TConfiguracaoRelatorio() : FEmpresa(std::make_unique<TDadosEmpresa>()) {}

// Getters here return copies, unlike those of TDadosEmpresa. The third argument is the value a
// setting has until it is set.
#define TV_PROP(Tipo, Nome, Inicial)                  \
    Tipo Nome() const { return F##Nome; }             \
    void Set##Nome(Tipo value) { F##Nome = value; }   \
                                                      \
private:                                              \
    Tipo F##Nome = Inicial;                           \
                                                      \
public:
    TV_PROP(QString, Descricao, {})
    TV_PROP(QString, TamanhoPapel, {})
    TV_PROP(double, Margem, 0)
    TV_PROP(double, TamanhoFonte, 0)
    TV_PROP(TOrientacaoPapel, Orientacao, TOrientacaoPapel::Retrato)
    TV_PROP(bool, ExibirDataHora, false)
    TV_PROP(bool, ExibirLogotipo, false)
    TV_PROP(bool, ExibirCabecalhoEmpresa, false)
    TV_PROP(bool, ExibirNrPagina, false)
    TV_PROP(bool, ExibirNomeRelatorio, false)
    TV_PROP(bool, ExibirUsuario, false)
    TV_PROP(bool, OcultarPrevia, false)
    TV_PROP(QString, CorFonte, {})
    TV_PROP(QString, PastaTemporaria, {})
    TV_PROP(QString, VersaoSistema, {})
    TV_PROP(QString, NomeUsuario, {})
    TV_PROP(QString, Impressora, {})
    TV_PROP(bool, PermiteImprimirPreview, false)
    TV_PROP(bool, PermiteSalvarPreview, false)
    TV_PROP(unsigned short, Copias, 0)
    TV_PROP(bool, PermiteEnviarWhatsAppPreview, false)
#undef TV_PROP
    bool PermiteEnviarEmailPreview() const { return FPermiteEnviarPreview; }
    // Written by hand because the field's name differs from the property's, which the macro can't
    // express.
    void SetPermiteEnviarEmailPreview(bool value) { FPermiteEnviarPreview = value; }

    TDadosEmpresa &Empresa() { return *FEmpresa; }
    const TDadosEmpresa &Empresa() const { return *FEmpresa; }

private:
    bool FPermiteEnviarPreview = false;
    // Sole ownership makes the settings movable but not copyable. Moving leaves the source without
    // company data, so its Empresa() must not be called afterwards.
    std::unique_ptr<TDadosEmpresa> FEmpresa;
};
