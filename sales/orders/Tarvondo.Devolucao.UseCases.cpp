/*
 * Carries out what the screens ask for a return through the DAOs that the session hands out, and
 * turns refusals into exceptions whose text names the return. A DataEnvio above 0 marks a return
 * as sent; loading it for sending, saving it and deleting it all stop there. Saving and deleting
 * judge by a fresh read of the stored row, while sending works on the object it is given.
 */
#include "Tarvondo.Devolucao.UseCases.h"

#include "Tarvondo.EnvioDaDevolucao.h"
#include "Tarvondo.Relatorio.ImpressaoDevolucao.h"
#include "Tarvondo.Sessao.h"

namespace {

QString Texto(const char *aModelo, int aControle) { return QString::fromUtf8(aModelo).arg(aControle); }

}  // namespace

IDevolucaoUseCasesPtr TDevolucaoUseCases::New(TDadosSessao &aSessao)
{
    return std::make_shared<TDevolucaoUseCases>(aSessao);
}

std::unique_ptr<TDevolucao> TDevolucaoUseCases::NovaDevolucao(TNovaDevolucaoDTO aDTO)
{
    try {
        // Thrown inside the try, so this reason also gets the common prefix added below.
        if (FSessao.Usuario().CodigoVendedor() == 0)
            throw Exception(QStringLiteral("Usuário sem identificação do vendedor. Contacte o suporte ao sistema."));
        return FSessao.DAOEntidades()->DevolucaoDAO()->Inserir(aDTO);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Não foi possível gerar uma nova devolução.\r\n") + e.Message());
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Não foi possível gerar uma nova devolução.\r\n") + QString::fromUtf8(e.what()));
    }
}

std::unique_ptr<TDevolucao> TDevolucaoUseCases::ObterDevolucao(int aControle)
{
    std::unique_ptr<TDevolucao> d = FSessao.DAOEntidades()->DevolucaoDAO()->ObterPorControle(aControle);
    if (!d) throw Exception(Texto("Devolução nº %1 não encontrado.", aControle));
    return d;
}

std::unique_ptr<TDevolucao> TDevolucaoUseCases::ObterDevolucaoParaEnvio(int aControle)
{
    std::unique_ptr<TDevolucao> d = ObterDevolucao(aControle);
    if (d->DataEnvio() > 0) throw Exception(Texto("Devolução nº %1 já transmitido.", aControle));
    return d;
}

bool TDevolucaoUseCases::EnviarDevolucao(TDevolucao &aDevolucao)
{
    IDevolucaoDAOPtr dao = FSessao.DAOEntidades()->DevolucaoDAO();
    // Stored before sending, so the row already matches what goes out.
    dao->Atualizar(aDevolucao);
    const bool aceita = TEnvioDaDevolucao(FSessao).Enviar(aDevolucao);
    // The dates and the authorisation details of the answer.
    dao->Atualizar(aDevolucao);
    // A refusal returns false only after the second store, so its answer is kept as well.
    return aceita;
}

std::unique_ptr<TDevolucao> TDevolucaoUseCases::CopiaGravada(int aControle)
{
    std::unique_ptr<TDevolucao> d = FSessao.DAOEntidades()->DevolucaoDAO()->ObterPorControle(aControle);
    if (!d) throw Exception(Texto("Devolução nº %1 não encontrada.", aControle));
    return d;
}

bool TDevolucaoUseCases::SalvarDevolucao(TDevolucao &aDevolucao)
{
    // The date comes from the stored row, not from aDevolucao, which may have been loaded before
    // the return was sent.
    if (CopiaGravada(aDevolucao.Controle())->DataEnvio() > 0)
        throw Exception(Texto("Devolução nº %1 já transmitida. Alterações nessa devolução não é mais permitida.",
                              aDevolucao.Controle()));
    FSessao.DAOEntidades()->DevolucaoDAO()->Atualizar(aDevolucao);
    return true;
}

bool TDevolucaoUseCases::ExcluirDevolucao(int aControle)
{
    // A number without a row raises in CopiaGravada, so Excluir is not reached.
    if (CopiaGravada(aControle)->DataEnvio() > 0)
        throw Exception(Texto("Devolução nº %1 já transmitido. Exclusão não permitida.", aControle));
    return FSessao.DAOEntidades()->DevolucaoDAO()->Excluir(aControle);
}

bool TDevolucaoUseCases::AdicionarItemDevolucao(TDevolucao &aDevolucao, std::unique_ptr<TItemDevolucao> &aItem)
{
    // Replaces any date the line had, and stays set even when the insert returns false.
    aItem->SetDataInclusao(Rtl::Date());
    if (!FSessao.DAOEntidades()->ItemDevolucaoDAO()->Inserir(aDevolucao.Controle(), *aItem)) return false;
    // Moved only after the insert has used *aItem; the caller's pointer is null from here on.
    aDevolucao.Itens().push_back(std::move(aItem));
    return true;
}

bool TDevolucaoUseCases::AlterarItemDevolucao(TDevolucao &aDevolucao, TItemDevolucao &aItem)
{
    return FSessao.DAOEntidades()->ItemDevolucaoDAO()->Atualizar(aDevolucao.Controle(), aItem);
}

bool TDevolucaoUseCases::ExcluirItemDevolucao(int aControle, int aControleItem)
{
    return FSessao.DAOEntidades()->ItemDevolucaoDAO()->Excluir(aControle, aControleItem);
}

void TDevolucaoUseCases::ImprimirDevolucao(int aControle)
{
    // A fresh load, so the print shows the stored return and not unsaved changes on a screen.
    std::unique_ptr<TDevolucao> d = ObterDevolucao(aControle);
    TImpressaoDevolucao impressao(FSessao);
    impressao.Imprimir(*d);
}
