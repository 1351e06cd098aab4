// The named exceptions of the ERP schema and their messages, in the order they are written.

namespace ErpSchema {

extern const char *const TextoErpExcecoes;
const char *const TextoErpExcecoes = R"~(#exception	message
ERRO_QTDEGARANTIA_PROE	Garantia de produtos com valor negativo na tabela PROE.
ERRO_QTDEECOMMERCE_PROE	Ecommerce de produtos com valor negativo na tabela PROE.
ERRO_QTDERESERVA_PROE	Reserva de produtos com valor negativo na tabela PROE.
ERRO_QTDETRANSITO_PROE	Trânsito de produtos com valor negativo na tabela PROE.
ERRO_ESTOQUE_PROE	Estoque de produtos não condiz com a soma das qtdes de Garantia + Reserva + Trânsito + Ecommerce.
ERRO_QTDETRANSITO_PROECLI	Trânsito de produtos com valor negativo na tabela PROECLI.
ERRO_ESTOQUE_PROECLI	Estoque de produtos com valor negativo na tabela PROECLI.
ERRO_QTDEGARANTIA_NFEI	Qtde garantia com valor negativo na tabela NFEI.
ERRO_MSG_ENCERRAMENTO	Registro com encerramento contábil. Alterações não permitidas.
)~";

}  // namespace ErpSchema
