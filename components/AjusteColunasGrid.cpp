/*
 * Measures how wide each shown column must be for its bold title and its widest value, and sets
 * that width, once or for as long as the grid lives. For the lasting case a helper object, child
 * of the grid, refits on each model reset and hands spare room to one elastic column when the
 * viewport is resized. A one-off fit looks for that helper first, so the elastic column keeps its
 * share.
 */
#include "AjusteColunasGrid.h"

#include "DBGridVyr.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <algorithm>
#include <cmath>

namespace {

// The width of many texts in one font, fast: each character's advance summed (kerning only narrows
// a text), the advances kept as they are met.
class TMedidaTexto {
public:
    explicit TMedidaTexto(const QFont &aFonte) : FMetricas(aFonte) {}
    int Largura(const QString &aTexto)
    {
        qreal soma = 0;
        for (const QChar c : aTexto) {
            auto a = FAvancos.find(c.unicode());
            if (a == FAvancos.end()) a = FAvancos.insert(c.unicode(), FMetricas.horizontalAdvance(c));
            soma += *a;
        }
        // Rounded up, since a lost fraction of a pixel could cut the text.
        return static_cast<int>(std::ceil(soma));
    }

private:
    QFontMetricsF FMetricas;
    QHash<char16_t, qreal> FAvancos;
};

// Rides on the grid: refits on new rows, gives the elastic column the room left on every resize.
class TAjusteColunas : public QObject {
public:
    // The grid owns this object and must already have its model, since the connection below is to
    // the model in place now.
    TAjusteColunas(TDBGridVyr &aGrade, const QString &aCampo) : QObject(&aGrade), FGrade(aGrade), FCampo(aCampo)
    {
        // AjustarColunas finds the helper by this name and casts on the strength of it, so no
        // other direct child of the grid may bear it.
        setObjectName(QStringLiteral("AjusteColunas"));
        // After the grid has made its columns for the new rows.
        connect(aGrade.model(), &QAbstractItemModel::modelReset, this, [this] { Ajustar(); });
        aGrade.viewport()->installEventFilter(this);
    }
    void Ajustar()
    {
        FLargura = 0;
        for (int i = 0; i < FGrade.ColumnCount(); ++i) {
            TCheckColumn *c = FGrade.Columns(i);
            const int largura = LarguraNecessaria(FGrade, c);
            if (largura <= 0) continue;
            c->SetWidth(largura);
            if (c == Elastica()) FLargura = largura;
        }
        Esticar();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The event is not swallowed: the viewport still has to handle its own resize.
        if (e->type() == QEvent::Resize && o == FGrade.viewport()) Esticar();
        return false;
    }

private:
    TCheckColumn *Elastica() const
    {
        TCheckColumn *c = FGrade.ColumnByFieldName(FCampo);
        return c && FGrade.SectionOf(c) >= 0 && c->Visible() ? c : nullptr;
    }
    void Esticar()
    {
        TCheckColumn *elastica = Elastica();
        if (!elastica) return;
        int ocupado = 0;
        for (int i = 0; i < FGrade.ColumnCount(); ++i)
            if (TCheckColumn *c = FGrade.Columns(i); c != elastica && FGrade.SectionOf(c) >= 0 && c->Visible())
                ocupado += c->Width();
        // The column does not go below its own need: with 200 needed and 500 taken by the others,
        // a viewport of 800 gives it 300, while one of 600 gives it 200 and the columns overrun
        // the viewport.
        elastica->SetWidth(std::max(FLargura, FGrade.viewport()->width() - ocupado));
    }

    TDBGridVyr &FGrade;
    QString FCampo;
    int FLargura = 0;  // what the elastic column's title and values need
};

}  // namespace

int LarguraNecessaria(const TDBGridVyr &aGrade, const TCheckColumn *aColuna)
{
    const int secao = aGrade.SectionOf(aColuna);
    if (secao < 0 || !aColuna->Visible()) return 0;
    QFont titulo = aGrade.horizontalHeader()->font();
    titulo.setBold(true);
    QFont valor = aGrade.font();
    valor.setBold(aGrade.LinhaNegrito());
    TMedidaTexto valores(valor);
    int largura = TMedidaTexto(titulo).Largura(aColuna->Title()) + 16;
    // Each row is read, so a fit costs time in step with the row count; the header section serves
    // as the model column.
    const QAbstractItemModel &modelo = *aGrade.model();
    for (int r = 0; r < modelo.rowCount(); ++r)
        largura = std::max(largura, valores.Largura(modelo.index(r, secao).data().toString()) + 12);
    return largura;
}

void AjustarColunas(TDBGridVyr &aGrade)
{
    if (QObject *ajuste = aGrade.findChild<QObject *>(QStringLiteral("AjusteColunas"), Qt::FindDirectChildrenOnly)) {
        static_cast<TAjusteColunas *>(ajuste)->Ajustar();
        return;
    }
    for (int i = 0; i < aGrade.ColumnCount(); ++i)
        if (const int largura = LarguraNecessaria(aGrade, aGrade.Columns(i)); largura > 0) aGrade.Columns(i)->SetWidth(largura);
}

void ManterColunasAjustadas(TDBGridVyr &aGrade, const QString &aCampoElastico)
{
    (new TAjusteColunas(aGrade, aCampoElastico))->Ajustar();
}
