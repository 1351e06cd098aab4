/*
 * Keeps one table of factories under "unit.Class" names and creates objects from it. Registra has
 * to run before a class can be found; Instanciar accepts a name or a meta-object, turns the latter
 * into a name through NomeQualificado, and makes the same lookup for both.
 */
#include "UCriaObjetoPorNomeClasse.h"

#include <map>

namespace {

struct TClasse {
    const QMetaObject *Meta;
    TRetorna_TObject::TFabrica Fabrica;
};

std::map<QString, TClasse> &Registro()
{
    static std::map<QString, TClasse> r;
    return r;
}

// Marks the failures found by Instanciar itself. Its catch takes only this type, so an exception
// thrown inside a factory reaches the caller unchanged.
class EFalha : public Exception {
public:
    using Exception::Exception;
};

}  // namespace

void TRetorna_TObject::Registra(const QString &unidade, const QMetaObject *classe, TFabrica fabrica)
{
    // Registering the same unit and class again replaces the earlier entry.
    Registro()[unidade + QLatin1Char('.') + QString::fromLatin1(classe->className())] = {classe, std::move(fabrica)};
}

// Compares meta-objects by address. A class registered under two units yields the name that sorts
// first; an unregistered one yields an empty string.
QString TRetorna_TObject::NomeQualificado(const QMetaObject *classe)
{
    for (const auto &[nome, c] : Registro())
        if (c.Meta == classe)
            return nome;
    return QString();
}

QObject *TRetorna_TObject::Instanciar(const QVariant &Str_Class)
{
    // Set before each step that can fail, so the catch can put the fitting explanation ahead of
    // the original message.
    QString erro;
    try {
        QString nome;
        if (Str_Class.metaType() == QMetaType::fromType<QString>()) {
            nome = Str_Class.toString();
            erro = nome + QStringLiteral(" Classe Não encontrada\r\n<Lembrete : verifique ortografia&nbsp; / Case Sensitive>\r\n");
        } else if (Str_Class.metaType() == QMetaType::fromType<const QMetaObject *>()) {
            erro = QStringLiteral("O parâmetro passado deve ser do tipo Tclass\r\n");
            const QMetaObject *m = Str_Class.value<const QMetaObject *>();
            nome = m ? NomeQualificado(m) : QString();
            if (nome.isEmpty())
                throw EFalha(QStringLiteral("Classe sem registro: ") +
                             (m ? QString::fromLatin1(m->className()) : QStringLiteral("nil")));
        } else {
            erro = QStringLiteral("O parâmetro passado não é válidado para a função\r\n");
            throw EFalha(QStringLiteral("Operation aborted"));
        }
        const auto i = Registro().find(nome);  // exact case
        if (i == Registro().end())
            throw EFalha(QStringLiteral("Tipo não registrado: ") + nome);
        return i->second.Fabrica();
    } catch (const EFalha &e) {
        throw WInstancia_Not_Null(erro + QStringLiteral("Mensagem Original\r\n") + e.Message());
    }
}
