#pragma once
// The type of the logged-in or saved user, as the backend and the saved-login table write it.
#include "Enum.h"

#include <cstdint>

enum class TTipoUsuario : uint8_t {
    Desconhecido,
    Cliente,
    Vendedor
};
template <>
const TEnumTypeInfo &EnumTypeInfo<TTipoUsuario>();

// Tests on the stored value alone; they never bind the record. A type text that matched nothing passes none.
struct TTipoUsuarioHelper {
    static bool EhCliente(TTipoUsuario tipo) { return tipo == TTipoUsuario::Cliente; }
    static bool EhVendedor(TTipoUsuario tipo) { return tipo == TTipoUsuario::Vendedor; }
    static bool EhDesconhecido(TTipoUsuario tipo) { return tipo == TTipoUsuario::Desconhecido; }
};
