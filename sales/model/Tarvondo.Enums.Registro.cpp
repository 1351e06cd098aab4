/*
 * Supplies one fixed, ordered list of enumeration descriptors, so that their labels can be
 * registered at start-up.
 */
#include "Tarvondo.Enums.Registro.h"

#include "Tarvondo.TipoUsuario.Enum.h"
#include "Erp.PedidoDeVenda.Enums.h"
#include "Erp.RMA.Enums.h"
#include "Tarvondo.Sincronizacao.Enums.h"
#include "Ecommerce.Enums.h"

// The list is built on the first call and every later call returns the same object, so a caller
// may keep the reference. It stores addresses, not copies, so each EnumTypeInfo must refer to an
// object that stays alive. A new enumeration belongs inside its unit's group, or the order
// promised in the header is lost.
const QList<const TEnumTypeInfo *> &EnumeracoesComRotulosDeInicializacao()
{
    // Unit initialisation order: users; orders; returns; (network time); synchronisation; sales platforms.
    static const QList<const TEnumTypeInfo *> types{
        &EnumTypeInfo<TTipoUsuario>(),
        &EnumTypeInfo<TTipoPedido>(),
        &EnumTypeInfo<TPrioridadeDespachoPedido>(),
        &EnumTypeInfo<TFormaEntregaTarvondo>(),
        &EnumTypeInfo<TRmaModalidadeVenda>(),
        &EnumTypeInfo<TRmaTipoDevolucao>(),
        &EnumTypeInfo<TRmaDocFiscalVenda>(),
        &EnumTypeInfo<TRmaResponsavel>(),
        &EnumTypeInfo<TRmaStatusAutorizacao>(),
        &EnumTypeInfo<TRmaMotivoAutorizacao>(),
        &EnumTypeInfo<TRmaModuloOrigem>(),
        &EnumTypeInfo<TRmaResponsavelGarantia>(),
        &EnumTypeInfo<TRmaTipoPeriodoGarantia>(),
        &EnumTypeInfo<TRmaRegimeCliente>(),
        &EnumTypeInfo<TTabelaSincronismo>(),
        &EnumTypeInfo<TStatusSincronismo>(),
        &EnumTypeInfo<TTipoPlataforma>(),
        &EnumTypeInfo<TStatusPublicacaoMercadoLivre>(),
        &EnumTypeInfo<TStatusIntegracaoMagis5>(),
        &EnumTypeInfo<TStatusCatalogoAlephCRM>(),
        &EnumTypeInfo<TOrigemEstoque>()};
    return types;
}
