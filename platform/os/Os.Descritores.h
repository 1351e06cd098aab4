#pragma once
// What this process has open and the programs it starts: none of it but the standard streams. The
// database engine opens its files (the database, its lock files, its sort files) without
// close-on-exec, and the database's lock belongs to the open file: a program that held one would keep
// the file locked past this process's end, and every later start off it.

namespace Os {

// How the descriptors are found: close_range on a kernel that marks with it (5.11 on), else this
// process's descriptor folder, else every number below its limit of open files.
enum class TMeioMarca { CloseRange, PastaDescritores, LimiteArquivos };

// Marks every descriptor of this process above the standard streams close-on-exec; marked, not
// closed, so that what uses them goes on. Takes neither memory nor a lock: also for a child between
// its fork and its exec. `aDesde` leaves out the ways before it (as an older kernel, or a system
// without /proc, would).
void SoFluxosPadraoAosProgramas(TMeioMarca aDesde = TMeioMarca::CloseRange);

}  // namespace Os
