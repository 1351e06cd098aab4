#pragma once
// Objects created from a class name ("Unit.TClass", exact case) or a class reference, over a
// registry of the classes that may be created so.
#include "Rtl.Exception.h"
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class WInstancia_Not_Null : public Exception {
public:
    using Exception::Exception;
};

class TRetorna_TObject {
public:
    using TFabrica = std::function<QObject *()>;

    // The object of the class a text names or a class reference (a const QMetaObject *) points to;
    // anything else, or a class not registered, raises WInstancia_Not_Null. The caller owns it.
    static QObject *Instanciar(const QVariant &Str_Class);

    // Makes the class creatable under "unidade.TClasse".
    static void Registra(const QString &unidade, const QMetaObject *classe, TFabrica fabrica);
    template <class T>
    static void Registra(const QString &unidade)
    {
        Registra(unidade, &T::staticMetaObject, [] { return static_cast<QObject *>(new T()); });
    }
    // The qualified name of a registered class; empty when it is not registered.
    static QString NomeQualificado(const QMetaObject *classe);
    // A class reference as Instanciar takes it.
    static QVariant Classe(const QMetaObject *classe) { return QVariant::fromValue(classe); }
};
