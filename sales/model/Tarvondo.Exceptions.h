#pragma once
// Rule violations of orders that the order screens catch apart from other failures.
#include "Rtl.Exception.h"

// The original order cannot receive an add-on order.
class EAcrescimoNaoPermitido : public Exception {
    using Exception::Exception;
};

// The order was made before the last price download and must not be sent as it is.
class EPedidoGeradoAposAtualizacaoPreco : public Exception {
    using Exception::Exception;
};
