#pragma once
// The client library stops the whole database engine when the process gets SIGINT or SIGTERM, and
// leaves the process running without it. A program that ends on those signals by itself refuses that
// stop here and hears of the signal through aviso (called on the library's own thread).
// The embedded engine's handlers are taken off again once it has attached (Fb.Connection): this
// covers a signal that comes during that first attachment.
namespace Fb {

void RecusarParadaPorSinal(void (*aviso)());

}  // namespace Fb
