/*
 * Fills the product, customer, payment-type and order tables of a database whose schema already
 * exists. Each loop goes to the engine as one EXECUTE BLOCK, so the client sends a single
 * statement rather than one per row. Values derive from the loop counter by modulus, so only what
 * rests on CURRENT_DATE differs between days. Codes count from 1 without looking at what the
 * tables already hold.
 */
#pragma once
// The catalogue the main window's benchmarks load: 100,000 products with their stock and codes,
// 20,000 customers and 5,000 orders, written into a local file with the current schema (a fiftieth of
// each in the short form).
#include "BenchCurto.h"
#include "Infra.DBEngine.Abstract.h"

#include <QString>

inline void PreencheCatalogo(TDbEngineAbstract &b)
{
    // The divisor 50 leaves 2,000 products, 400 customers and 100 orders.
    const int parte = BenchCurto::Curto() ? 50 : 1;
    const QString produtos = QString::number(100000 / parte), clientes = QString::number(20000 / parte),
                  pedidos = QString::number(5000 / parte);
    // The remainders overlap on purpose-built cases: product 20 is inactive, on promotion from
    // five days ago to five days ahead, and has both an original code and product 19 as its
    // similar.
    b.ExecSQL(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
        "INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_MAR, PRO_PVN, STATUS, INICIOPROMOCAO, FINALPROMOCAO) VALUES "
        "(:i, 'FAB-' || :i, 'PRODUTO DE TESTE NUMERO ' || :i, 'MARCA ' || MOD(:i, 50), MOD(:i, 997) + 0.5, "
        "IIF(MOD(:i, 20) = 0, 'INATIVO', 'ATIVO'), IIF(MOD(:i, 10) = 0, CURRENT_DATE - 5, NULL), "
        "IIF(MOD(:i, 10) = 0, CURRENT_DATE + 5, NULL)); "
        "INSERT INTO ESTOQUESALDO (ID, PROCODIGO, ESTOQUE) VALUES (:i, :i, MOD(:i, 40)); "
        "IF (MOD(:i, 4) = 0) THEN INSERT INTO PROCO (ID, PROCODIGO, CODIGOORIGINAL) VALUES (:i, :i, 'ORI' || :i); "
        "IF (MOD(:i, 5) = 0) THEN INSERT INTO PROCS (ID, PROCODIGO, PROCODIGOSIM) VALUES (:i, :i, :i - 1); "
        "IF (MOD(:i, 8) = 0) THEN INSERT INTO PROPART (ID, PROCODIGO, CODIGOPARTIDA) VALUES (:i, :i, 'PART' || :i); "
        "i = i + 1; END END").arg(produtos));
    b.ExecSQL(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
        "INSERT INTO CLI (CODIGO, NOMERAZAO, CNPJ, CIDADE, UF, CARTEIRA) VALUES "
        "(:i, 'CLIENTE DE TESTE ' || :i, LPAD(:i, 14, '0'), 'CIDADE ' || MOD(:i, 300), 'RS', CAST(MOD(:i, 3) AS VARCHAR(3))); "
        "i = i + 1; END END").arg(clientes));
    // Payment type 5 is the one each order below carries in PED_P01.
    b.ExecSQL(QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO) VALUES (5, 'BOLETO')"));
    // MOD plus 1 keeps the customer between 1 and the customer count: order 100 goes to customer
    // 101 in the full form.
    b.ExecSQL(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
        "INSERT INTO PED (CONTROLE, PED_NUM, PED_DAT, PED_TIP, PED_CLI, PED_CLIN, PED_P01, PED_STATUS) VALUES "
        "(:i, :i, CURRENT_DATE - MOD(:i, 20), '1', MOD(:i, %2) + 1, 'CLIENTE DE TESTE ' || (MOD(:i, %2) + 1), 5, 'Criado'); "
        "i = i + 1; END END").arg(pedidos, clientes));
}
