#pragma once
// Where a finished print goes besides the viewer: the machine's printers, the desktop's PDF program
// and the temporary files handed to it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPrinter;
class QUrl;

class IImpressoraRelatorio {
public:
    virtual ~IImpressoraRelatorio() = default;
    virtual QStringList Instaladas() const = 0;
    virtual QString Padrao() const = 0;
    // The program's printer from now on (the viewer's print button uses it too).
    virtual void Selecionar(const QString &aNome) = 0;
    virtual QString Selecionada() const = 0;
    // Every page on the selected printer, without a dialog.
    virtual void Imprimir(const QByteArray &aPdf, const QString &aTitulo) = 0;
};
using IImpressoraRelatorioPtr = std::shared_ptr<IImpressoraRelatorio>;

// The CUPS printers through Qt; pages rendered by QtPdf.
class TImpressoraQt : public IImpressoraRelatorio {
public:
    QStringList Instaladas() const override;
    QString Padrao() const override;
    void Selecionar(const QString &aNome) override;
    QString Selecionada() const override;
    void Imprimir(const QByteArray &aPdf, const QString &aTitulo) override;
    // Every page of the document on that printer, each on paper of its own size.
    static void ImprimirEm(QPrinter &aImpressora, const QByteArray &aPdf);
};

class IAbridorArquivo {
public:
    virtual ~IAbridorArquivo() = default;
    // Hands the address to the desktop and returns without waiting for the program that takes it;
    // `aoFalhar` runs afterwards, from the event loop, when no program took it (for a file: none for
    // its type), so that the caller can say so.
    virtual void Abrir(const QUrl &aEndereco, std::function<void()> aoFalhar = {}) = 0;
};
using IAbridorArquivoPtr = std::shared_ptr<IAbridorArquivo>;

class TAbridorDesktop : public IAbridorArquivo {
public:
    void Abrir(const QUrl &aEndereco, std::function<void()> aoFalhar = {}) override;
};

// Temporary PDFs with customer data: readable by the user only, removed when the owner goes (the
// program's own at its end).
class TArquivosTemporarios {
public:
    TArquivosTemporarios() = default;
    ~TArquivosTemporarios();
    TArquivosTemporarios(const TArquivosTemporarios &) = delete;
    TArquivosTemporarios &operator=(const TArquivosTemporarios &) = delete;
    // "Report" + local time (17 digits) + ".pdf" in the temporary folder; returns the full path.
    QString Gravar(const QByteArray &aConteudo);
    static std::shared_ptr<TArquivosTemporarios> DoPrograma();

private:
    std::mutex FLock;
    std::vector<QString> FArquivos;
};

// The outputs a writer uses; by default the program's own.
struct TSaidaRelatorio {
    IImpressoraRelatorioPtr Impressora;
    IAbridorArquivoPtr Abridor;
    std::shared_ptr<TArquivosTemporarios> Temporarios;
    static TSaidaRelatorio Padrao();
};
