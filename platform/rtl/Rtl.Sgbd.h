#pragma once
// The database servers a statement can be written for; SQL literals and probes differ between them.
enum TTipoSGBD { tBDDesconhecido, tBDFirebird, tBDMySQL };
