#pragma once
// The mail program's windows over the ERP tables on the loopback server: the main, pictures and
// log databases with PAR, USR, EMP and CORREIO, the user ANA of group G1 with her password, the
// company 1, CORREIO rows seeded by statement, and a tray notifier that records what it is told.
#include "MailErpFixture.h"
#include "Ui.Tray.h"
#include <QStringList>
#include <vector>

class TFCORREIOVER;

// The notification area as the tests see it (offscreen has none).
class TBandejaFalsa : public Ui::ITrayNotifier {
public:
    struct TBalao {
        QString Titulo, Texto;
    };
    bool Available() const override { return true; }
    void SetVisible(bool visible) override { FVisivel = visible; }
    bool Visible() const override { return FVisivel; }
    void SetIcon(const QIcon &) override {}
    void SetToolTip(const QString &) override {}
    void ShowBalloon(const QString &titulo, const QString &texto, Ui::TBalloonIcon) override
    {
        Baloes.push_back({titulo, texto});
    }
    std::vector<TBalao> Baloes;

private:
    bool FVisivel = false;
};

// One CORREIO row to seed.
struct TMensagemTeste {
    QString Para = QStringLiteral("ANA");
    QString Titulo = QStringLiteral("Assunto");
    QString Prioridade = QStringLiteral("NORMAL");
    QString IdLida = QStringLiteral("NAO LIDA");
    int MinutosAteAviso = -10;  // PROVERDATAHORA from now; negative: due
    int Ignorou = 0;
    QString Expirado;            // empty: NULL
    QString Texto = QStringLiteral("Corpo simples");
    QByteArray Rico;             // OBSERVACOES2; empty: NULL
    QString Usuario = QStringLiteral("BETO");
};

class CorreioAppTest : public MailErpTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The CONTROLE of the new row.
    int Semeia(const TMensagemTeste &m);
    void SemeiaVarias(int quantidade, const TMensagemTeste &m);
    int Semeia(const QString &titulo, const QString &texto);
    // A message already read and one to another user (BETO).
    void SemeiaLidaEDeOutro();
    // The reader's CONTROLE values in its order.
    static std::vector<int> Controles(TFCORREIOVER &leitor);
    // Appends the rows of a select on CORREIO to a reader, as its owners do.
    void Carrega(TFCORREIOVER &leitor, const QString &condicao) const;
    QString UmValorLog(const QString &sql) const;

    static QString Senha() { return QStringLiteral("Ab \"c1"); }
    std::shared_ptr<TBandejaFalsa> Bandeja;  // the last notifier made
};
